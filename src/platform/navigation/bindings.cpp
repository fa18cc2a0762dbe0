// Script bindings of navigation: paths, the walkable area component and the bake on request.
#include "platform/navigation/bindings.h"

#include <algorithm>
#include <vector>

#include "platform/engine/scene_object.h"
#include "platform/jsrt/binding.h"
#include "platform/jsrt/binding_points.h"
#include "platform/jsrt/script_object.h"
#include "platform/navigation/navigation.h"
#include "platform/navigation/walkable_area.h"

namespace keelson::navigation {
namespace {

using engine::Vector3;

// The status crosses as a plain number, the same one BindNavPathStatus publishes, so a script can
// compare the two directly.
int32_t StatusOf(const NavPath& path) { return static_cast<int32_t>(path.status); }
js::ScriptArray<Vector3> CornersOf(const NavPath& path) { return {path.corners}; }

// Writes the corners over the first elements of the script's own array, as many as it is long.
int32_t CopyCorners(const NavPath& path, js::ScriptObject results) {
  // An object without a usable length counts as empty, so nothing is written to it.
  const double length = results.Get<double>("length").value_or(0);
  // Clamped while still a double, so a negative length becomes 0 before the unsigned cast. With
  // five corners, an array of 2 takes two and an array of 10 takes five.
  std::vector<Vector3> copied(size_t(std::clamp<double>(length, 0, double(path.corners.size()))));
  const size_t n = path.GetCorners(copied);
  // splice(i, 1, corner) replaces one element in place, so the array keeps its length, and
  // elements from n on keep their old values.
  for (size_t i = 0; i < n; ++i) results.CallMethod("splice", double(i), 1.0, copied[i]);
  return static_cast<int32_t>(n);
}

void BindNavPath(js::ClassBuilder<NavPath>& c) {
  c.ctor<>()
      .extensionProperty<&StatusOf>("status", "A value of Engine.NavPathStatus: Complete, Partial or Invalid")
      .extensionProperty<&CornersOf>("corners", "The corners from the start to the end, a copy")
      .extensionMethod<&CopyCorners>("GetCorners", {"results"},
                                     "Writes the corners over the first elements of the array, as many as fit; "
                                     "answers how many")
      .method<&NavPath::ClearCorners>("ClearCorners", {}, "Drops the corners; the path becomes Invalid")
      .doc("A path over the navigation mesh, as a path query leaves it");
}

// An empty type that gives the builder something to hang the constants on; no constructor is bound
// for it.
struct NavPathStatuses {};
void BindNavPathStatus(js::ClassBuilder<NavPathStatuses>& c) {
  c.constant("Complete", static_cast<int32_t>(NavPathStatus::Complete), "From the start to the end")
      .constant("Partial", static_cast<int32_t>(NavPathStatus::Partial),
                "The end is out of reach: to the reachable point nearest it")
      .constant("Invalid", static_cast<int32_t>(NavPathStatus::Invalid),
                "No path: no mesh, or the start or the end off it")
      .doc("The values of Engine.NavPath.status");
}

// BindWalkableArea binds no constructor, so this is how its class makes an area: the component is
// created on the object, and the script gets that same component back.
WalkableArea* AddArea(engine::SceneObject& object) { return &object.AddComponent<WalkableArea>(); }

void BindWalkableArea(js::ClassBuilder<WalkableArea>& c) {
  c.base<engine::Component>()
      .method<&AddArea>("AddTo", {"sceneObject"}, "Adds a walkable area to the scene object; Bake takes it in")
      .fields()
      .doc("A polygon of its object's x-y plane where agents may go, baked into its scene's navigation mesh");
}

// Empty as well: it only carries the static Bake function.
struct NavigationView {};
js::ScriptArray<std::string> BakeAll() {
  Navigation* navigation = Navigation::Active();
  // Has to stop here when no system runs, since the next line goes through the pointer.
  if (!navigation) js::ThrowError("Navigation: no navigation system is running");
  // Problems of single areas are not thrown: the script gets them as an array of messages and has
  // to look at it.
  return {navigation->Bake()};
}

void BindNavigation(js::ClassBuilder<NavigationView>& c) {
  c.method<&BakeAll>("Bake", {},
                     "Bakes every loaded scene's mesh again from its walkable areas and obstacles; answers the "
                     "problems met (each also logged), none when all went in")
      .doc("The navigation meshes of the loaded scenes");
}

}  // namespace

// These names are what scripts write, and the doc texts above mention some of them, so a rename
// has to change both.
void RegisterNavigationTypes(js::TypeRegistry& registry) {
  js::AddType<NavPath>(registry, "Engine.NavPath", &BindNavPath);
  js::AddType<NavPathStatuses>(registry, "Engine.NavPathStatus", &BindNavPathStatus);
  js::AddType<WalkableArea>(registry, "Engine.WalkableArea", &BindWalkableArea);
  js::AddType<NavigationView>(registry, "Engine.Navigation", &BindNavigation);
}

}  // namespace keelson::navigation
