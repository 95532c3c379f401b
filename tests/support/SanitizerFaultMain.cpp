#include <climits>
#include <memory>
#include <thread>

// vnmini-sanitizer-fault: a program with a fault its build's sanitizer reports, built only in
// sanitizer builds. It shows that such a report in a program a test starts fails that test.
namespace {

#if defined(__SANITIZE_THREAD__)
// Two threads write one counter with nothing ordering them.
int Fault()
{
    int counter = 0;
    std::thread first([&counter] { ++counter; });
    std::thread second([&counter] { ++counter; });
    first.join();
    second.join();
    return counter == 2 ? 0 : 1;
}
#elif defined(__SANITIZE_ADDRESS__)
// A read of memory already given back.
int Fault()
{
    auto owned = std::make_unique<int>(7);
    int* const stale = owned.get();
    owned.reset();
    volatile int value = *stale;
    return value == 7 ? 0 : 1;
}
#else
// A signed sum past the largest int (the undefined-behaviour sanitizer alone).
int Fault()
{
    volatile int largest = INT_MAX;
    volatile int one = 1;
    return largest + one < 0 ? 0 : 1;
}
#endif

}  // namespace

int main()
{
    return Fault();
}
