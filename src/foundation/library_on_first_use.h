#pragma once

// A shared library the engine opens on its first use instead of at load,
// so that hosts that never need it do not pay for its mapping, and the
// forwarding definitions of the functions the engine calls in it: each is
// defined under the library's own name, looks its target up once and
// returns the call's failure value when the library or the function is
// missing. The export map keeps those names inside the engine.

#include <dlfcn.h>

#include <mutex>

namespace zorva {

class LibraryOnFirstUse {
public:
    // soname is tried first, then the development name. Constant, so that
    // a library object at namespace scope is ready before any static
    // initializer can call through it.
    constexpr LibraryOnFirstUse(const char* soname, const char* fallback) : soname_(soname), fallback_(fallback) {}

    // The library's handle, or null when neither name opens.
    void* Handle() {
        std::call_once(once_, [this] {
            handle_ = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
            if (!handle_) handle_ = dlopen(fallback_, RTLD_NOW | RTLD_LOCAL);
        });
        return handle_;
    }

    // The library's function of that name, or null.
    template <class Fn>
    Fn Find(const char* name) {
        void* handle = Handle();
        return handle ? reinterpret_cast<Fn>(dlsym(handle, name)) : nullptr;
    }

private:
    const char* soname_;
    const char* fallback_;
    std::once_flag once_;
    void* handle_ = nullptr;
};

}  // namespace zorva

// Defines `name` to forward to the function of that name in `library` (an
// expression giving a LibraryOnFirstUse).
#define ZORVA_FORWARD_CALL(library, ret, name, params, args, failure)              \
    extern "C" ret name params {                                                    \
        static const auto fn = (library).Find<decltype(&name)>(#name);              \
        if (!fn) return failure;                                                    \
        return fn args;                                                             \
    }
#define ZORVA_FORWARD_VOID_CALL(library, name, params, args)                        \
    extern "C" void name params {                                                   \
        static const auto fn = (library).Find<decltype(&name)>(#name);              \
        if (fn) fn args;                                                            \
    }
