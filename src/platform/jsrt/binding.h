#pragma once
// What a bindings file includes: the class builder with every conversion, callbacks, tasks and routines.
#include "platform/jsrt/binding_array.h"
#include "platform/jsrt/binding_routine.h"
#include "platform/jsrt/binding_task.h"
#include "platform/jsrt/class_builder.h"
