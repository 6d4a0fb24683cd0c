#pragma once
// One slot per service interface (messages, choosers, printers, preview, program runner).
// Production uses Service::platform(); tests install a scripted implementation for a scope
// with ScopedService, which puts the previous one back when it ends.

namespace voltrell::forms {

template <class Service>
Service*& installedService() {
  static Service* installed = nullptr;
  return installed;
}

template <class Service>
Service& service() {
  Service* installed = installedService<Service>();
  return installed != nullptr ? *installed : Service::platform();
}

template <class Service>
class ScopedService {
 public:
  explicit ScopedService(Service& replacement) : previous_(installedService<Service>()) {
    installedService<Service>() = &replacement;
  }
  ~ScopedService() { installedService<Service>() = previous_; }
  ScopedService(const ScopedService&) = delete;
  ScopedService& operator=(const ScopedService&) = delete;

 private:
  Service* previous_;
};

}  // namespace voltrell::forms
