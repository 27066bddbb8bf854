// Storage that outlives every exit handler of the process and is still released by
// the module's finaliser.
//
// A host may call the module's exports from its own exit handlers. The destructors of
// the module's C++ statics are exit handlers too, registered when the statics are made,
// after the host's own, so they run first and leave those calls with freed memory.
// Storage kept with KeepUntilUnload has no such destructor: it is released by the
// module's finaliser, which runs at exit only after every exit handler has run. The
// module is linked never to be unmapped, so a dlclose keeps it and its storage, and a
// later dlopen finds both again: a host that loads and unloads it again and again
// makes it allocate nothing more.
#pragma once

namespace marlin::lifetime {

// Registers release(object) to run from the module's finaliser, after the releases
// registered later. Safe to call from any thread.
void ReleaseAtUnload(void (*release)(void*), void* object);

// Takes ownership of object until the module is unloaded, and answers it.
template <typename T>
T& KeepUntilUnload(T* object) {
  ReleaseAtUnload([](void* p) { delete static_cast<T*>(p); }, object);
  return *object;
}

}  // namespace marlin::lifetime
