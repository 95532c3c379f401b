/*
 * Tests that CRefPtr deletes its object once, when the last reference goes, even with copies made
 * and dropped on several threads. It also tests that MainThreadTask objects copy their arguments
 * at construction and keep a stored reference alive until the task itself is released. In the uses
 * shown, each argument takes two template types: the stored type first, then the type the function
 * is called with.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "thread/MainThreadTask.h"
#include "thread/RefPtr.h"
#include "thread/RefThreadSafeBase.h"

namespace {

class Counted : public CRefThreadSafeBase<Counted> {
public:
    explicit Counted(std::atomic<int>& deletions) : deletions_(deletions) {}
    ~Counted() { ++deletions_; }

private:
    std::atomic<int>& deletions_;
};

TEST(RefPtrTest, TheLastReferenceDeletesTheObjectOnce)
{
    std::atomic<int> deletions{0};
    {
        CRefPtr<Counted> first(new Counted(deletions));
        CRefPtr<Counted> copy = first;
        CRefPtr<Counted> moved = std::move(copy);
        first = moved;          // same object: kept alive across the assignment
        moved = moved.Get();    // self-assignment through a raw pointer
        EXPECT_EQ(deletions, 0);
        // Clearing first deletes nothing, because moved still holds the object. Leaving the block
        // drops the last reference.
        first = nullptr;
        EXPECT_EQ(deletions, 0);
    }
    EXPECT_EQ(deletions, 1);
}

TEST(RefPtrTest, CopiesMadeAndDroppedOnManyThreadsDeleteOnce)
{
    std::atomic<int> deletions{0};
    CRefPtr<Counted> shared(new Counted(deletions));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Four threads each make and drop two copies 20000 times while shared keeps the count
        // above zero. After the joins, the test expects resetting shared to delete exactly once.
        threads.emplace_back([shared] {
            for (int i = 0; i < 20000; ++i) {
                CRefPtr<Counted> copy = shared;
                CRefPtr<Counted> another(copy);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(deletions, 0);
    shared = nullptr;
    EXPECT_EQ(deletions, 1);
}

struct Received {
    int code = 0;
    void* context = nullptr;
    std::string target;
    std::string output;
};
Received gReceived;

void Completion(int code, void* context, const std::string& target, const std::string& output)
{
    gReceived = {code, context, target, output};
}

TEST(MainThreadTaskTest, RunCallsTheFunctionWithCopiesMadeAtConstruction)
{
    int context = 0;
    CRefPtr<MainThreadTaskBase> task;
    {
        std::string target = "example.localhost";
        std::string output = std::string(100, 'o');
        task = new MainThreadTask4<int, int, void*, void*, std::string, const std::string&, std::string,
                                   const std::string&>(Completion, -1, &context, target, output);
        // Changing the originals after construction must not reach the task, which holds its own
        // copies.
        target.assign("changed");
        output.clear();
    }
    task->Run();
    EXPECT_EQ(gReceived.code, -1);
    EXPECT_EQ(gReceived.context, &context);
    EXPECT_EQ(gReceived.target, "example.localhost");
    EXPECT_EQ(gReceived.output, std::string(100, 'o'));
}

void TakeRequest(const CRefPtr<Counted>&, unsigned int) {}

TEST(MainThreadTaskTest, AStoredReferenceLivesAsLongAsTheTask)
{
    std::atomic<int> deletions{0};
    CRefPtr<MainThreadTaskBase> task;
    {
        CRefPtr<Counted> request(new Counted(deletions));
        task = new MainThreadTask2<CRefPtr<Counted>, const CRefPtr<Counted>&, unsigned int, unsigned int>(
            TakeRequest, request, 7u);
    }
    task->Run();
    EXPECT_EQ(deletions, 0);
    task = nullptr;
    EXPECT_EQ(deletions, 1);
}

}  // namespace
