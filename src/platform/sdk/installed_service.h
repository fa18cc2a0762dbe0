#pragma once
// The one instance of an outside service the host talks to: the simulator `Simulator` until a test or
// a platform build installs another. Main thread only; the previous service is dropped on Install.
#include <memory>

namespace keelson::sdk {

template <class Service, class Simulator>
class InstalledService {
 public:
  static Service& Current() { return *Slot(); }
  static void Install(std::shared_ptr<Service> service) { Slot() = std::move(service); }

 private:
  static std::shared_ptr<Service>& Slot() {
    static std::shared_ptr<Service> service = std::make_shared<Simulator>();
    return service;
  }
};

}  // namespace keelson::sdk
