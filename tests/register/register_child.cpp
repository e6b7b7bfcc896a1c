// Another program on the register, run as a child process by the register's tests.
//
//   register_child store PATH N      starts a series and stores entries 1..N of the six-entry
//                                    example series; after each commit prints "stored k" and
//                                    waits for a line on stdin before the next Store, so that
//                                    the test can kill it between two Stores
//   register_child write PATH N TAG  a series of tracker TAG, N Stores as fast as it can;
//                                    prints "wrote N" (two of these run at once)
//   register_child hold PATH MS      takes the write lock as a writing program does, prints
//                                    "locked", keeps it MS milliseconds, commits
//   register_child open PATH [nobody]
//                                    opens the register (as the user nobody: a file mode then
//                                    holds for root too) and prints "opened" or the fault
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <cstdio>
#include <iostream>
#include <string>

#ifdef __unix__
#include <unistd.h>
#endif

#include "register/register.h"
#include "tests/register/register_fixture.h"

namespace {

int Fail(const records::RegisterError& error) {
    std::printf("fault %d: %s\n", static_cast<int>(error.fault), qPrintable(error.message));
    return 1;
}

using records::Status;

// A Store as the check run makes it: the first entry starts the series (*series is set then).
Status StoreEntry(records::Register& reg, const records::SeriesStart& start, qint64* series,
                  int entry, const records::StoredMeasurement& measurement) {
    if (entry == 1) {
        const auto started = reg.StartSeriesWith(start, entry, measurement);
        if (!started) {
            return started.Error();
        }
        *series = started.Value();
        return records::Done{};
    }
    return reg.StoreMeasurement(*series, entry, measurement);
}

int Store(const QString& path, int count) {
    auto reg = records::Register::Open(path);
    if (!reg) {
        return Fail(reg.Error());
    }
    qint64 series = 0;
    for (int entry = 1; entry <= count; ++entry) {
        const records::StoredMeasurement measurement =
            records_test::Stored(records_test::kSixEntries[entry - 1]);
        if (const Status stored =
                StoreEntry(*reg.Value(), records_test::ExampleStart(), &series, entry, measurement);
            !stored) {
            return Fail(stored.Error());
        }
        std::printf("stored %d\n", entry);
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
    }
    return 0;
}

int Write(const QString& path, int count, const QString& tag) {
    auto reg = records::Register::Open(path, {30000});
    if (!reg) {
        return Fail(reg.Error());
    }
    qint64 series = 0;
    for (int entry = 1; entry <= count; ++entry) {
        const records::StoredMeasurement measurement =
            records_test::Stored(records_test::kSixEntries[entry % 6]);
        if (const Status stored = StoreEntry(*reg.Value(), records_test::ExampleStart(tag), &series,
                                             entry, measurement);
            !stored) {
            return Fail(stored.Error());
        }
    }
    std::printf("wrote %d\n", count);
    return 0;
}

int Hold(const QString& path, int ms) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(path);
        if (!db.open()) {
            return 1;
        }
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            return 1;
        }
        std::printf("locked\n");
        std::fflush(stdout);
        QThread::msleep(static_cast<unsigned long>(ms));
        query.exec(QStringLiteral("COMMIT"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
    return 0;
}

int OpenAs(const QString& path, bool nobody) {
#ifdef __unix__
    if (nobody && (setgid(65534) != 0 || setuid(65534) != 0)) {
        std::printf("cannot become nobody\n");
        return 77;
    }
#else
    if (nobody) {
        return 77;
    }
#endif
    auto reg = records::Register::Open(path);
    if (!reg) {
        return Fail(reg.Error());
    }
    std::printf("opened\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString command = args.value(1);
    const QString path = args.value(2);
    if (command == QLatin1String("store") && args.size() == 4) {
        return Store(path, args[3].toInt());
    }
    if (command == QLatin1String("write") && args.size() == 5) {
        return Write(path, args[3].toInt(), args[4]);
    }
    if (command == QLatin1String("hold") && args.size() == 4) {
        return Hold(path, args[3].toInt());
    }
    if (command == QLatin1String("open") && (args.size() == 3 || args.size() == 4)) {
        return OpenAs(path, args.value(3) == QLatin1String("nobody"));
    }
    std::fprintf(stderr, "usage: see the comment at the top of register_child.cpp\n");
    return 2;
}
