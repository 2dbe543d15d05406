// The shared library as a host sees it: loaded with dlopen, functions found by
// name. Suites of the C interface share one loaded copy.
#pragma once

#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "tolvex.h"

namespace tolvex::test {

class Library {
public:
  static Library& get() {
    static Library library;
    return library;
  }

  // The export `name` as a pointer of the type of its declaration.
  template <class Function> Function* symbol(const char* name) const {
    void* address = dlsym(handle_, name);
    if (address == nullptr) throw std::runtime_error(std::string("missing export ") + name);
    return reinterpret_cast<Function*>(address);
  }

private:
  Library() : handle_(dlopen(TOLVEX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) throw std::runtime_error(dlerror());
  }

  void* handle_;
};

// TOLVEX_EXPORT(tolvex_page_count) gives the loaded function of that name.
#define TOLVEX_EXPORT(name) (::tolvex::test::Library::get().symbol<decltype(::name)>(#name))

} // namespace tolvex::test
