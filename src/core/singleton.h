#pragma once
// Singleton<T>: one plain object, made on first use, dropped by Release.
#include <memory>

template <class T>
class Singleton {
 public:
  virtual ~Singleton() = default;

  static std::shared_ptr<T> instance() {
    if (!m_instance) {
      m_instance = std::make_shared<T>();
      m_instance->Init();
    }
    return m_instance;
  }

  // Forgets the instance without calling Dispose; holders keep theirs alive.
  static void Release() { m_instance.reset(); }

  virtual void Init() {}
  virtual void Dispose() {}

 protected:
  Singleton() = default;

 private:
  static inline std::shared_ptr<T> m_instance;
};
