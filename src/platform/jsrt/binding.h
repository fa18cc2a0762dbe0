#pragma once
// What a bindings file includes: the class builder with every conversion, arrays (copied or live),
// callbacks, tasks, routines and the script objects native code keeps.
#include "platform/jsrt/binding_array.h"
#include "platform/jsrt/binding_live_array.h"
#include "platform/jsrt/binding_routine.h"
#include "platform/jsrt/binding_task.h"
#include "platform/jsrt/class_builder.h"
#include "platform/jsrt/script_object.h"
