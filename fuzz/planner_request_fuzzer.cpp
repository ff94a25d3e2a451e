// The planner's request handler fed hostile requests: the input is the XML
// text of one request ("@CODE@" stands for the tournament's code), wrapped in
// a gzip member as on the wire and answered against a demo league. The gzip
// and framing layers have fuzzers of their own.
#include "messaging/GzipStream.h"
#include "planner/DemoLeague.h"
#include "planner/PlannerPassword.h"
#include "planner/PlannerService.h"
#include "planner/PlannerStore.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

namespace {

struct TFixture {
    TFixture() {
        static int argc = 1;
        static char name[] = "fuzz_planner_request";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        const QString db = Dir.filePath(QStringLiteral("fuzz.db"));
        Store = std::make_unique<TPlannerStore>(db);
        DemoLeague::Populate(*Store, 2, 45000);
        Code = Store->TournamentCode().toUtf8();
        Service = std::make_unique<TPlannerService>(TPlannerPassword(QStringLiteral("pw")), db);
    }
    QTemporaryDir Dir;
    std::unique_ptr<TPlannerStore> Store;
    std::unique_ptr<TPlannerService> Service;
    QByteArray Code;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TFixture f;
    if (size > (1u << 20))
        return 0;
    QByteArray xml(reinterpret_cast<const char*>(data), qsizetype(size));
    xml.replace("@CODE@", f.Code);
    f.Service->Answer(*f.Store, Gzip::Compress(xml), QHostAddress(QHostAddress::LocalHost));
    return 0;
}
