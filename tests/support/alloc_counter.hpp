// Counts heap allocations made through the global operator new while a scope is
// open, to prove that a code path allocates nothing. Linking alloc_counter.cpp into
// a test executable replaces the global operator new and delete for that executable.
#pragma once

#include <cstdint>

namespace marlin::testsupport {

// Counts every allocation on any thread from construction until destruction.
// Scopes do not nest.
class AllocationScope {
 public:
  AllocationScope();
  ~AllocationScope();
  AllocationScope(const AllocationScope&) = delete;
  AllocationScope& operator=(const AllocationScope&) = delete;

  // Allocations counted so far in this scope.
  int64_t Count() const;
  // The size of the largest of them, in bytes.
  int64_t Largest() const;
};

}  // namespace marlin::testsupport
