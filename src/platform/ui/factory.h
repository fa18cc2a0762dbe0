#pragma once
// Building UI objects from package items: a component item becomes a component with its
// controllers, children (nested component items built in full), relations and per-page properties;
// an image item becomes an image. Children typed button, progress, slider or list become those
// widgets, with the children of their "src" component when they name one. Main thread only.
#include <memory>
#include <string_view>

#include "platform/ui/object.h"
#include "platform/ui/package.h"

namespace keelson::ui {

// Null for an item that is neither a component nor an image.
std::shared_ptr<Object> CreateObject(PackageItem& item);
// By "ui://" address, in the main registry; null when nothing is there.
std::shared_ptr<Object> CreateObjectFromUrl(std::string_view address);
// By package and item name, in the main registry.
std::shared_ptr<Object> CreateObject(std::string_view packageName, std::string_view itemName);

}  // namespace keelson::ui
