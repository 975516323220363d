/*
 * Allocates, moves and destroys page-aligned blocks, then checks what they report against what the
 * kernel says about the same addresses. Residency comes from mincore, and the huge page advice
 * from the flags in /proc/self/smaps. Residency has to be asked before a test touches the memory,
 * because a read or write would fault the pages in and hide a block that was not backed.
 */
#include "platform/HugePageBlock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace
{
using vantorel::platform::hugePageBytes;
using vantorel::platform::HugePageBlock;
using vantorel::platform::HugePageObject;
using vantorel::platform::PageAdvice;

const std::size_t pageBytes = (std::size_t)sysconf (_SC_PAGESIZE);

// The unit must not be zero. With a unit of 4096, 4097 bytes give 8192 / 4096 = 2 units, so 8192,
// while 4096 gives 8191 / 4096 = 1 and stays 4096.
std::size_t roundUp (std::size_t bytes, std::size_t unit)
{
    return (bytes + unit - 1) / unit * unit;
}

// The system offers transparent huge pages to memory that asks for them.
bool hugePagesOnRequest()
{
    std::ifstream file ("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    // The kernel lists every mode on this line and brackets the active one, so a plain "never"
    // proves nothing. When the file is missing, getline fails and the answer is false.
    return std::getline (file, line) && line.find ("[never]") == std::string::npos;
}

// The VmFlags line of the mapping that starts at address, or "" when none does.
std::string mappingFlags (const void* address)
{
    std::ifstream smaps ("/proc/self/smaps");
    std::ostringstream start;
    // Mappings are listed as "start-end" in bare hexadecimal, so the address is printed without a
    // prefix. The dash ends the number, so a longer address with the same leading digits does not
    // match.
    start << std::hex << (std::uintptr_t)address << '-';
    bool inside = false;
    for (std::string line; std::getline (smaps, line);)
    {
        // rfind from position 0 can match only at the start of the line. Once the header is found,
        // the next VmFlags line belongs to that mapping.
        if (line.rfind (start.str(), 0) == 0)
            inside = true;
        else if (inside && line.rfind ("VmFlags:", 0) == 0)
            return line;
    }
    return {};
}

bool hasFlag (const std::string& flags, const char* flag)
{
    // Flags are compared as whole words, so two letters inside a longer word do not count.
    std::istringstream words (flags);
    for (std::string word; words >> word;)
        if (word == flag)
            return true;
    return false;
}

// Pages of [base, base + bytes) not backed yet.
std::size_t pagesNotBacked (void* base, std::size_t bytes)
{
    // mincore fills one byte per page, and a partly used last page needs one too: 12345 bytes on
    // 4096-byte pages take 4 entries.
    std::vector<unsigned char> resident (roundUp (bytes, pageBytes) / pageBytes);
    // A failed query counts every page as missing, so the caller's expectation of zero fails
    // instead of passing unnoticed.
    if (mincore (base, bytes, resident.data()) != 0)
        return resident.size();
    std::size_t missing = 0;
    // Only the lowest bit of each entry tells whether the page is resident, so the others are
    // masked off.
    for (const auto r : resident)
        missing += (r & 1) == 0 ? 1 : 0;
    return missing;
}

TEST (HugePageBlock, EveryAdviceAndSizeGivesAlignedZeroedBackedMemory)
{
    // The sizes fall on both sides of a huge page boundary, and the last one leaves a partial page
    // after several whole huge pages.
    const std::size_t sizes[] = {1, 4096, 64 * 1024, hugePageBytes - 1, hugePageBytes, hugePageBytes + 1,
                                 5 * hugePageBytes + 12345};
    for (const auto advice : {PageAdvice::huge, PageAdvice::normal})
        for (const auto bytes : sizes)
        {
            SCOPED_TRACE (testing::Message() << "bytes " << bytes << (advice == PageAdvice::huge ? " huge" : " normal"));
            HugePageBlock block (bytes, advice);
            ASSERT_NE (block.data(), nullptr);
            EXPECT_EQ (block.size(), bytes);
            const auto alignment = advice == PageAdvice::huge ? hugePageBytes : pageBytes;
            EXPECT_EQ ((std::uintptr_t)block.data() % alignment, 0u);

            // Backed before anyone reads it: no page fault left for the audio thread.
            EXPECT_EQ (pagesNotBacked (block.data(), bytes), 0u);

            auto* bytesOf = static_cast<unsigned char*> (block.data());
            std::size_t nonZero = 0;
            for (std::size_t i = 0; i < bytes; ++i)
                nonZero += bytesOf[i] != 0 ? 1 : 0;
            EXPECT_EQ (nonZero, 0u);
            bytesOf[0] = 1;
            bytesOf[bytes - 1] = 2;
            EXPECT_EQ (bytesOf[bytes - 1], 2);
            // In a one-byte block the first and last byte are the same, so the later write of 2
            // wins.
            EXPECT_EQ (bytesOf[0], bytes > 1 ? 1 : 2);
        }
}

TEST (HugePageBlock, TheSystemSeesTheAdviceOnlyWhereAskedFor)
{
    HugePageBlock huge (3 * hugePageBytes, PageAdvice::huge);
    HugePageBlock normal (3 * hugePageBytes, PageAdvice::normal);

    EXPECT_FALSE (normal.isAdvised());
    EXPECT_FALSE (hasFlag (mappingFlags (normal.data()), "hg"));
    // Skipping leaves the test here. The checks on the normal block stand above because they hold
    // whether or not the system offers huge pages.
    if (! hugePagesOnRequest())
        GTEST_SKIP() << "no transparent huge pages here";
    EXPECT_TRUE (huge.isAdvised());
    EXPECT_TRUE (hasFlag (mappingFlags (huge.data()), "hg")) << mappingFlags (huge.data());
}

TEST (HugePageBlock, MovesHandOverTheMemoryAndEmptyBlocksHoldNone)
{
    HugePageBlock empty (0);
    EXPECT_EQ (empty.data(), nullptr);
    EXPECT_EQ (empty.size(), 0u);

    HugePageBlock first (1000);
    static_cast<char*> (first.data())[999] = 'x';
    // The address is kept before the move, since first.data() is null afterwards. Finding it again
    // in the target shows that the memory was handed over and not copied.
    void* const memory = first.data();

    HugePageBlock second (std::move (first));
    EXPECT_EQ (first.data(), nullptr);
    EXPECT_EQ (first.size(), 0u);
    EXPECT_EQ (second.data(), memory);
    EXPECT_EQ (second.size(), 1000u);

    // This block already holds memory of its own, so the move assignment has to replace it.
    HugePageBlock third (10);
    third = std::move (second);
    EXPECT_EQ (third.data(), memory);
    EXPECT_EQ (static_cast<char*> (third.data())[999], 'x');
    EXPECT_EQ (second.data(), nullptr);

    third = HugePageBlock();
    EXPECT_EQ (third.data(), nullptr);
}

TEST (HugePageObject, BuildsItsObjectInItsBlockAndDestroysIt)
{
    // The counter is a reference to a variable outside the object, so it can still be read once
    // the object is gone.
    struct Counted
    {
        int& lives;
        int value;
        Counted (int& count, int v) : lives (count), value (v) { ++lives; }
        ~Counted() { --lives; }
    };
    int lives = 0;
    {
        HugePageObject<Counted> object (lives, 7);
        EXPECT_EQ (lives, 1);
        EXPECT_EQ (object->value, 7);
        EXPECT_EQ ((void*)object.get(), object.memory().data());
        EXPECT_EQ ((std::uintptr_t)object.get() % hugePageBytes, 0u);
    }
    EXPECT_EQ (lives, 0);
}
} // namespace
