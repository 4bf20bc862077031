// morlec as a process whose store is not what it should be before it starts: a link to an
// endless device, a folder, a FIFO, a gigabyte of garbage, a file nobody may write, a
// database with one byte of a page flipped, and an old outbox journal that is a link to an
// endless device or a gigabyte large. Each time the program starts and says what it found,
// pages every alarm raised after its start exactly once, also across a restart, keeps its
// memory bounded, ends in order, and the bad file is still there, in its place or under a
// new name.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/store/database.h"
#include "tests/e2e/morlec/morlecprogram.h"
#include "tests/e2e/morlec/plant.h"
#include "tests/support/noise.h"

namespace {

using namespace std::chrono_literals;

// A gigabyte, as a disk's maker counts it; below the 1 GiB an old journal may have.
constexpr off_t kGigabyte = 1000000000;
// The resident memory the program may reach: a copy of a bad file read whole would pass it.
constexpr int64_t kMemoryBoundKiB = 200 * 1024;

// A file of size bytes that begins with noise and has holes for the rest.
bool WriteSparse(const std::string& path, const std::string& head, off_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = ::write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size());
    const bool sized = ::ftruncate(fd, size) == 0;
    ::close(fd);
    return written && sized;
}

// The peak of the resident memory of a process in KiB (VmHWM of /proc/<pid>/status); -1
// when it cannot be read.
int64_t PeakResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
    }
    return -1;
}

// What is at a path, without following a link: its type, size and mode, and the link's
// target; compared before and after, it tells whether a file was left as it was.
std::string Shape(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return "nothing";
    std::ostringstream shape;
    shape << std::oct << status.st_mode << std::dec << " " << status.st_size;
    if (S_ISLNK(status.st_mode)) shape << " -> " << std::filesystem::read_symlink(path).string();
    return shape.str();
}

// The first bytes of a file.
std::string Head(const std::string& path, size_t size = 4096) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

// Flips every bit of one byte of a file.
bool FlipByte(const std::string& path, off_t at) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char byte = 0;
    bool flipped = ::pread(fd, &byte, 1, at) == 1;
    byte ^= 0xFF;
    flipped = flipped && ::pwrite(fd, &byte, 1, at) == 1 && ::fsync(fd) == 0;
    ::close(fd);
    return flipped;
}

// The offset of the first byte of the b-tree page of a table (its page type) in a database
// file, 0 when it cannot be found. Page 1 holds the file header before its b-tree header.
off_t TableRootOffset(const std::string& path, const std::string& table) {
    std::unique_ptr<CDatabase> db;
    if (!CDatabase::Open(path, {}, db).Ok()) return 0;
    std::unique_ptr<CDbStatement> statement;
    if (!db->Prepare("SELECT rootpage, (SELECT page_size FROM pragma_page_size)"
                     " FROM sqlite_schema WHERE type = 'table' AND name = ?1",
                     statement)
             .Ok()) {
        return 0;
    }
    statement->Bind(1, table);
    DbResult error;
    if (statement->Step(error) != DbStep::kRow) return 0;
    const off_t page = statement->ColumnInt(0);
    const off_t pageSize = statement->ColumnInt(1);
    return page == 1 ? 100 : (page - 1) * pageSize;
}

class MorlecBadStoreTest;

struct BadStoreCase {
    const char* name;
    // The file the case spoils, in the program folder.
    const char* file;
    // Puts the bad file in place; false when it could not.
    std::function<bool(MorlecBadStoreTest&, MorlecProgram&)> make;
    // Part of the line the program writes about it at its first start.
    const char* said;
    // Where the bad file is afterwards: its own name when it is left in place, or the name
    // it is kept under.
    const char* keptAs;
    // The kept file is as it was: false where the program opened it as a store first.
    bool asItWas = true;
};

void PrintTo(const BadStoreCase& bad, std::ostream* out) {
    *out << bad.name;
}

class MorlecBadStoreTest : public testing::Test, public testing::WithParamInterface<BadStoreCase> {
public:
    // A first run of the program leaves its store, with nothing waiting in it.
    bool RunOnce(MorlecProgram& morlec) {
        if (!morlec.Start({"-DEBUG"}) || !m_plant.WaitActive()) return false;
        return morlec.Process().Terminate() == 0;
    }

protected:
    void SetUp() override {
        ASSERT_TRUE(m_plant.Start()) << m_plant.Report();
        ASSERT_TRUE(m_morlec.Valid() && m_morlec.WriteConfig(ShiftSettings(kPlantProject)) &&
                    m_morlec.WriteCatalogue("Klaeranlage"));
    }

    // One run: the program starts and becomes active, every alarm raised is paged, and its
    // peak memory stays below the bound; it ends in order.
    void RunAndPage(const std::vector<std::string>& alarms) {
        ASSERT_TRUE(m_morlec.Start({"-DEBUG"})) << m_morlec.Errors();
        ASSERT_TRUE(m_plant.WaitActive()) << m_plant.Report() << m_morlec.Errors();
        for (const std::string& number : alarms) {
            ASSERT_TRUE(m_plant.WinCC({"raise", number}));
            EXPECT_TRUE(m_plant.WaitTavrix(CallEnd(":" + number))) << m_plant.Report();
        }
        EXPECT_TRUE(StillRuns(m_morlec.Process())) << m_morlec.Errors();
        const int64_t peak = PeakResidentKiB(m_morlec.Process().Pid());
        EXPECT_GT(peak, 0);
        EXPECT_LT(peak, kMemoryBoundKiB) << "peak resident memory in KiB";
        RecordProperty("peak_resident_kib", static_cast<int>(peak));
        std::printf("%s: peak resident memory %lld KiB\n", GetParam().name,
                    static_cast<long long>(peak));
        EXPECT_EQ(m_morlec.Process().Terminate(), 0) << m_morlec.Errors();
    }

    Plant m_plant;
    MorlecProgram m_morlec;
};

TEST_P(MorlecBadStoreTest, StartsSaysSoPagesEachAlarmOnceAndKeepsTheFile) {
    const BadStoreCase& bad = GetParam();
    ASSERT_TRUE(bad.make(*this, m_morlec)) << m_morlec.Errors();
    const std::string path = m_morlec.File(bad.file);
    const std::string shape = Shape(path);
    const bool regular = std::filesystem::is_regular_file(std::filesystem::symlink_status(path));
    const std::string head = regular ? Head(path) : std::string();
    const size_t seen = CountOf(m_plant.VeskOutput(), bad.said);

    // Alarms of the first run, and one of a second run behind whatever the first run left:
    // each is paged once, none of the first run is sent again at the restart.
    RunAndPage({"1001", "1002", "1003", "1004"});
    EXPECT_GT(CountOf(m_plant.VeskOutput(), bad.said), seen) << m_plant.VeskOutput();
    RunAndPage({"1005"});
    const std::string journal = m_plant.TavrixJournal();
    for (const char* number : {"1001", "1002", "1003", "1004", "1005"}) {
        EXPECT_EQ(CountOf(journal, CallEnd(std::string(":") + number)), 1u) << number << "\n"
                                                                            << journal;
    }
    EXPECT_EQ(CountOf(m_plant.VeskOutput(), "may have it twice"), 0u) << m_plant.VeskOutput();

    // Never deleted: in its place or under the name it is kept as, and, unless the
    // program opened it as its store, as it was.
    const std::string kept = m_morlec.File(bad.keptAs);
    if (bad.asItWas) {
        EXPECT_EQ(Shape(kept), shape) << kept;
        if (regular) EXPECT_EQ(Head(kept), head) << kept;
    } else {
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(kept)))
            << kept;
    }
}

bool MakeLinkToZero(const std::string& path) {
    return ::symlink("/dev/zero", path.c_str()) == 0;
}

const BadStoreCase kBadStores[] = {
    {"StoreIsALinkToDevZero", "morlec.db",
     [](MorlecBadStoreTest&, MorlecProgram& m) { return MakeLinkToZero(m.File("morlec.db")); },
     "morlec.db: is no regular file", "morlec.db"},
    {"StoreIsAFolder", "morlec.db",
     [](MorlecBadStoreTest&, MorlecProgram& m) {
         return ::mkdir(m.File("morlec.db").c_str(), 0700) == 0;
     },
     "morlec.db: is a folder", "morlec.db"},
    {"StoreIsAFifo", "morlec.db",
     [](MorlecBadStoreTest&, MorlecProgram& m) {
         return ::mkfifo(m.File("morlec.db").c_str(), 0600) == 0;
     },
     "morlec.db: is no regular file", "morlec.db"},
    {"StoreIsAGigabyteOfGarbage", "morlec.db",
     [](MorlecBadStoreTest&, MorlecProgram& m) {
         return WriteSparse(m.File("morlec.db"), TestNoise(65536), kGigabyte);
     },
     "morlec.db: is not a database; kept as ", "morlec.db.bad"},
    // The store looks at the write bits, not at who may write anyway: the row holds for the
    // superuser too.
    {"StoreIsReadOnly", "morlec.db",
     [](MorlecBadStoreTest&, MorlecProgram& m) {
         return m.WriteFile("morlec.db", TestNoise(8192)) &&
                ::chmod(m.File("morlec.db").c_str(), 0444) == 0;
     },
     "morlec.db: cannot be written", "morlec.db"},
    // The page type of the outbox's table: the first read of what waits finds the damage,
    // says it, and sends nothing of the file, which stays where it is for a look.
    {"FlippedByteInAPage", "morlec.db",
     [](MorlecBadStoreTest& test, MorlecProgram& m) {
         if (!test.RunOnce(m)) return false;
         const off_t at = TableRootOffset(m.File("morlec.db"), "outbox");
         return at > 0 && FlipByte(m.File("morlec.db"), at);
     },
     "Morlec: Outbox: the store failed (read): statement: database disk image is malformed; "
     "the commands left in it are not sent",
     "morlec.db", false},
    {"OldJournalIsALinkToDevZero", "Klaeranlage.outbox",
     [](MorlecBadStoreTest&, MorlecProgram& m) {
         return MakeLinkToZero(m.File("Klaeranlage.outbox"));
     },
     "Klaeranlage.outbox: not a regular file, not taken over", "Klaeranlage.outbox"},
    {"OldJournalIsAGigabyte", "Klaeranlage.outbox",
     [](MorlecBadStoreTest&, MorlecProgram& m) {
         return WriteSparse(m.File("Klaeranlage.outbox"), TestNoise(65536), kGigabyte);
     },
     "Klaeranlage.outbox taken over, 0 commands waiting", "Klaeranlage.outbox.taken"},
    {"OldJournalIsTwoGigabytes", "Klaeranlage.outbox",
     [](MorlecBadStoreTest&, MorlecProgram& m) {
         return WriteSparse(m.File("Klaeranlage.outbox"), TestNoise(65536), 2 * kGigabyte);
     },
     "Klaeranlage.outbox: larger than 1024 MiB, not taken over", "Klaeranlage.outbox"},
};

INSTANTIATE_TEST_SUITE_P(Files, MorlecBadStoreTest, testing::ValuesIn(kBadStores),
                         [](const testing::TestParamInfo<BadStoreCase>& info) {
                             return info.param.name;
                         });

}  // namespace
