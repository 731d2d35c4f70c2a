#pragma once
// Counts heap allocations made through operator new while a scope is alive
// (on any thread). The test binary replaces the global operators once, in
// allocation_count.cpp; outside a scope they only allocate.

namespace tf::test {

class AllocationCount {
public:
    AllocationCount();  // starts counting from 0
    ~AllocationCount();
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;
    long count() const;
};

}  // namespace tf::test
