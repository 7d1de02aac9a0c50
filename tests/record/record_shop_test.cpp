// The shop database on a real PostgreSQL server the test starts itself: a job lands once
// although the server goes down during the job and comes back later, two benches pushing at
// once lose nothing, a bench's role may add and read jobs but not change them nor add to
// another bench's, and the connection setting is read as libpq reads it.
#include "record/outbox.h"
#include "record/recorder.h"
#include "record_test_support.h"
#include "support/pg_server.h"
#include "support/scratch_dir.h"

#include <QFile>
#include <QSqlError>
#include <QUrl>
#include <thread>

using namespace korvelo;
using namespace korvelo::record;
using namespace std::chrono_literals;

namespace {

const Outbox::Retry kQuickRetry{50ms, 400ms};

QString path(const ScratchDir& dir, const std::string& name) {
    return QString::fromStdString((dir / name).string());
}

// A connection to the shop database for the test's own checks.
struct Shop {
    Shop(const QString& conninfo, const QString& name) : name_(name) {
        QString why;
        db = openShopDatabase(conninfo, name, &why);
        EXPECT_TRUE(db.isValid()) << why.toStdString();
    }
    ~Shop() {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }
    int count(const QString& sql, const QVariant& bound = {}) { return countRows(db, sql, bound); }
    QSqlDatabase db;
    QString name_;
};

class ShopDatabase : public ::testing::Test {
  protected:
    void SetUp() override {
        if (PgServer::binDir().empty())
            GTEST_SKIP() << "PostgreSQL's server binaries (Debian package postgresql) are not "
                            "installed, so the shop database cannot be tested here";
        std::string why;
        ASSERT_TRUE(server.start(why)) << why;
    }
    ScratchDir dir{"korvelo-shop"};
    PgServer server;
};

} // namespace

TEST_F(ShopDatabase, AJobLandsOnceThoughTheServerWentDownDuringIt) {
    const QString local = path(dir, "bench.sqlite");
    Outbox outbox(local, server.conninfo(), kQuickRetry);
    Recorder recorder(local, {"bench-1", "Ann", "1.0"}, [&] { outbox.wake(); });
    SimBench bench;
    bench.session.recorder = &recorder;

    // A first job lands while the server is up (and creates the tables).
    readAndProgram(bench);
    recorder.endJob();
    recorder.flush();
    ASSERT_TRUE(outbox.waitUntilEmpty(20s)) << outbox.status().error.toStdString();

    // The next job starts, the server goes down, the job is programmed and ends.
    ASSERT_TRUE(ResetRadio(bench.env()));
    readAndProgram(bench);
    const QUuid id = recorder.currentJob()->id;
    server.stop();
    bench.session.image[img::txPowerLow(2)] += 1;
    {
        RadioLink link(bench.linkEnv());
        link.OpenPort();
        ASSERT_EQ(programRegion(link, bench.session, kRegionTxPower, 100, 1000).outcome,
                  WriteOutcome::Confirmed);
    }
    recorder.endJob();
    recorder.flush();
    // A few failed tries (however slowly a loaded machine gets to them). The ended job waits;
    // whether an earlier job's late change waits beside it is left to the counts below, which
    // see every job land exactly once.
    for (int i = 0; i < 200 && (outbox.status().error.isEmpty() || outbox.status().pending < 1);
         ++i)
        std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(outbox.status().error.isEmpty());
    EXPECT_GE(outbox.status().pending, 1);

    std::string why;
    ASSERT_TRUE(server.start(why)) << why;
    ASSERT_TRUE(outbox.waitUntilEmpty(30s)) << outbox.status().error.toStdString();
    const QString idText = id.toString(QUuid::WithoutBraces);
    {
        Shop shop(server.conninfo(), "check");
        EXPECT_EQ(shop.count("SELECT COUNT(*) FROM jobs"), 2);
        EXPECT_EQ(shop.count("SELECT COUNT(*) FROM jobs WHERE uuid = ?", idText), 1);
        const auto landed = JobStore(shop.db).job(id);
        ASSERT_TRUE(landed);
        EXPECT_EQ(landed->serial, "KV00012345");
        int changed = 0;
        for (const JobValue& v : landed->values)
            changed += v.changed();
        EXPECT_EQ(changed, 2); // High Power 1 of the job's first Program, Low Power 2 of its second
    }

    // The push is repeated as if the server's answer had been lost: nothing is added twice.
    {
        QString whyLocal;
        QSqlDatabase db = openLocalDatabase(local, "requeue", &whyLocal);
        QSqlQuery q(db);
        q.prepare("UPDATE outbox SET state = 'queued' WHERE job_uuid = ?");
        q.addBindValue(idText);
        ASSERT_TRUE(q.exec());
    }
    QSqlDatabase::removeDatabase("requeue");
    const int rowsBefore = [&] {
        Shop shop(server.conninfo(), "before");
        return shop.count("SELECT COUNT(*) FROM job_values");
    }();
    ASSERT_TRUE(outbox.waitUntilEmpty(20s)) << outbox.status().error.toStdString();
    Shop shop(server.conninfo(), "after");
    EXPECT_EQ(shop.count("SELECT COUNT(*) FROM jobs"), 2);
    EXPECT_EQ(shop.count("SELECT COUNT(*) FROM job_values"), rowsBefore);
    bench.session.recorder = nullptr;
}

TEST_F(ShopDatabase, TwoBenchesPushingAtOnceLoseNothingAndABenchCannotChangeHistory) {
    { Shop owner(server.conninfo(), "owner"); } // the owner creates the tables
    QFile script(QStringLiteral(KORVELO_SOURCE_DIR "/res/sql/bench-role.sql"));
    std::string why;
    ASSERT_TRUE(server.psql(script.fileName(), why)) << why;
    {
        QFile users(path(dir, "users.sql"));
        ASSERT_TRUE(users.open(QIODevice::WriteOnly));
        users.write("CREATE ROLE bench1 LOGIN IN ROLE korvelo_bench;\n");
        users.close();
        ASSERT_TRUE(server.psql(users.fileName(), why)) << why;
    }

    // Bench 1 logs in with the bench role, bench 2 as the owner; each records its jobs and
    // pushes them from its own outbox while the other does the same. Bench 1's jobs name its
    // host; the shop knows them by its login role.
    constexpr int kJobs = 25;
    auto benchRun = [&](const QString& user, const std::string& file, QString* error) {
        const QString local = path(dir, file);
        Outbox outbox(local, server.conninfo(user), kQuickRetry);
        const QString host = user == "bench1" ? QStringLiteral("workshop-pc-3") : user;
        Recorder recorder(local, {host, "tech", "1.0"}, [&] { outbox.wake(); });
        Session session;
        session.recorder = &recorder;
        for (int i = 0; i < kJobs; ++i) {
            recordRadioRead(session);
            RadioIdentity id;
            id.serialNumber = user.toStdString() + "-" + std::to_string(i);
            recordIdentity(session, id);
            session.record.programmed[0x16] = static_cast<std::uint8_t>(i);
            session.record.isProgrammed[0x16] = true;
            recorder.regionProgrammed(session, 0x16, 1);
            recordReading(session, {"High Power, point 1",
                                    "Power",
                                    "W",
                                    5,
                                    4.8,
                                    5.2,
                                    5.0,
                                    true,
                                    false,
                                    {},
                                    {{120, 4.5}, {128, 5.0}}});
        }
        recorder.endJob();
        recorder.flush();
        if (!outbox.waitUntilEmpty(60s))
            *error = outbox.status().error + " (pending " +
                     QString::number(outbox.status().pending) + ")";
        else
            *error = recorder.error();
        session.recorder = nullptr;
    };
    QString error1, error2;
    std::thread one(benchRun, QStringLiteral("bench1"), "one.sqlite", &error1);
    std::thread two(benchRun, QStringLiteral("korvelo"), "two.sqlite", &error2);
    one.join();
    two.join();
    EXPECT_TRUE(error1.isEmpty()) << error1.toStdString();
    EXPECT_TRUE(error2.isEmpty()) << error2.toStdString();

    Shop shop(server.conninfo(), "check");
    EXPECT_EQ(shop.count("SELECT COUNT(*) FROM jobs"), 2 * kJobs);
    EXPECT_EQ(shop.count("SELECT COUNT(*) FROM jobs WHERE bench = 'bench1'"), kJobs);
    EXPECT_EQ(shop.count("SELECT COUNT(DISTINCT job_uuid) FROM job_readings"), 2 * kJobs);
    // The bench role may add a reading's iterations to its own jobs.
    EXPECT_EQ(shop.count("SELECT COUNT(*) FROM job_reading_steps"), 2 * 2 * kJobs);
    EXPECT_EQ(shop.count("SELECT COUNT(*) FROM job_values WHERE as_programmed IS NOT NULL"),
              shop.count("SELECT COUNT(*) FROM jobs") *
                  shop.count("SELECT COUNT(*) FROM job_values WHERE as_programmed IS NOT NULL "
                             "AND job_uuid = (SELECT MIN(uuid) FROM jobs)"));

    // The history's look-ups in PostgreSQL's dialect: a serial searched in any case, a job by
    // the first digits of its id.
    JobStore store(shop.db);
    EXPECT_EQ(store.radios("BENCH1-1").size(), 11); // bench1-1 and bench1-10 to bench1-19
    const auto jobs = store.jobsOf("bench1-3");
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].readings.size(), 1);
    EXPECT_EQ(store.findJob(jobs[0].id.toString(QUuid::WithoutBraces).left(8)), jobs[0].id);

    // The bench role reads everything but cannot alter or remove a job or the schema.
    Shop bench1(server.conninfo("bench1"), "bench1");
    EXPECT_EQ(bench1.count("SELECT COUNT(*) FROM jobs"), 2 * kJobs);
    QSqlQuery q(bench1.db);
    EXPECT_FALSE(q.exec("UPDATE jobs SET serial = 'X'"));
    EXPECT_FALSE(q.exec("DELETE FROM job_values"));
    EXPECT_FALSE(q.exec("INSERT INTO schema_version (version) VALUES (99)"));
    EXPECT_FALSE(q.exec("DROP TABLE job_readings"));
    EXPECT_FALSE(q.exec("CREATE TABLE mine (x INTEGER)"));
    EXPECT_EQ(shop.count("SELECT COUNT(*) FROM jobs WHERE serial = 'X'"), 0);

    // Nor can it forge another bench's work: a job that names another bench is its own, and
    // rows go only to its own jobs.
    const QString forged = QUuid::createUuid().toString(QUuid::WithoutBraces);
    q.prepare("INSERT INTO jobs (uuid, serial, firmware, country, radio_type, band, "
              "memory_blocks, audio_processor, bench, technician, program_version, started_at, "
              "ended_at, image_read, image_after) VALUES (?, 'F1', '', '', 4, '', 128, 'AK2347', "
              "'korvelo', 'someone', '1.0', '2026-01-01T00:00:00.000Z', "
              "'2026-01-01T00:00:00.000Z', '', '')");
    q.addBindValue(forged);
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    EXPECT_EQ(shop.count("SELECT COUNT(*) FROM jobs WHERE uuid = ? AND bench = 'bench1'", forged),
              1);
    const auto ownersJobs = store.jobsOf("korvelo-1");
    ASSERT_EQ(ownersJobs.size(), 1);
    const QString others = ownersJobs[0].id.toString(QUuid::WithoutBraces);
    const char* rows[] = {
        "INSERT INTO job_readings (job_uuid, seq, measured_at, value_name, quantity, unit, "
        "target, low_limit, high_limit, reading, pass) VALUES (?, 9, '', 'x', 'Power', 'W', 5, "
        "4.8, 5.2, 5, 1)",
        "INSERT INTO job_verifications (job_uuid, seq, verified_at, first_byte, byte_count, ok, "
        "detail) VALUES (?, 9, '', 22, 1, 1, '')",
        "INSERT INTO job_values (job_uuid, seq, page, name, as_read, as_programmed) VALUES (?, "
        "999, 'p', 'n', '1', '2')",
        "INSERT INTO job_backups (job_uuid, seq, taken_at, path) VALUES (?, 9, '', '/x')"};
    for (const char* sql : rows) {
        q.prepare(sql);
        q.addBindValue(others);
        EXPECT_FALSE(q.exec()) << sql;
        q.prepare(sql);
        q.addBindValue(forged);
        EXPECT_TRUE(q.exec()) << sql << ": " << q.lastError().text().toStdString();
    }
    EXPECT_EQ(shop.count("SELECT COUNT(*) FROM job_readings WHERE seq = 9"), 1);
}

TEST_F(ShopDatabase, AUriSettingIsHonouredAndAPasswordIsRefusedHoweverWritten) {
    // The server listens only on its own socket folder: a setting whose host is ignored fails.
    const QString socketDir = server.conninfo().section(' ', 0, 0).mid(5);
    for (const QString& setting :
         {"postgresql://korvelo@/postgres?host=" + socketDir + "&port=5432",
          "postgresql://korvelo@" + QString::fromLatin1(QUrl::toPercentEncoding(socketDir)) +
              ":5432/postgres"}) {
        QString why;
        {
            QSqlDatabase db = openShopDatabase(setting, "uri", &why);
            EXPECT_TRUE(db.isValid()) << setting.toStdString() << ": " << why.toStdString();
        }
        QSqlDatabase::removeDatabase("uri");
    }
    for (const char* setting :
         {"host=shop password=x", "host=shop  password = 'a b'", "host=shop %70assword=x",
          "postgresql://bench1:secret@shop/korvelo", "postgresql://bench1@shop/korvelo?password=x",
          "postgresql://bench1@shop/korvelo?%70assword=x",
          "postgres://bench1@shop/korvelo?sslmode=require&%70%61ssword=x"}) {
        EXPECT_FALSE(shopConninfoProblem(setting).isEmpty()) << setting;
        QString why;
        {
            QSqlDatabase db = openShopDatabase(setting, "refused", &why);
            EXPECT_FALSE(db.isValid()) << setting;
        }
        QSqlDatabase::removeDatabase("refused");
    }
    EXPECT_EQ(shopConninfoProblem("service=shop sslmode=require"), "");
}
