// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Kotrina developers
#include "CliRun.h"
#include "SampleData.h"
#include "TestEnvironment.h"
#include "TestRegistry.h"
#include "core/store/Database.h"
#include "core/store/DatabaseName.h"
#include "core/store/Schema.h"
#include "core/store/ServerSchema.h"

#include <QProcess>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {

// A line with the given ID, written as the entry screen writes one.
bool addLine(const Database& db, int id)
{
    return db.exec(QStringLiteral(R"(INSERT INTO "棚卸マスター" ("ID", "日付", "項目ID", "品名") VALUES (?, ?, 0, ?))"),
                   { id, QStringLiteral("2026-03-31"), QStringLiteral("商品%1").arg(id) });
}

// Runs statements on a plain connection to the server's database, as the shop's
// administrator would with psql.
bool onServer(const QString& database, const QStringList& statements)
{
    const QString name = QStringLiteral("administrator");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setDatabaseName(database);
        ok = db.open();
        QSqlQuery q(db);
        for (const QString& statement : statements)
            ok = ok && q.exec(statement);
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

class TestEngine : public QObject
{
    Q_OBJECT

private slots:
    // Paths and server URIs told apart, read and written back, and shown without the password.
    void namesOfDatabases()
    {
        QVERIFY(DatabaseName::isServer(u"postgresql://kotrina@office/shop"_qs));
        QVERIFY(DatabaseName::isServer(u"postgres://office/shop"_qs));
        QVERIFY(!DatabaseName::isServer(u"/home/shop/postgresql/shop.idb"_qs));
        QVERIFY(!DatabaseName::isServer(u"shop.idb"_qs));

        const auto server
            = DatabaseName::parse(u"postgresql://tanaka:p%40ss%3Aword@192.168.1.10:5433/棚卸?sslmode=require"_qs);
        QVERIFY(server);
        QCOMPARE(server->host, u"192.168.1.10"_qs);
        QCOMPARE(server->port, 5433);
        QCOMPARE(server->user, u"tanaka"_qs);
        QCOMPARE(server->password, u"p@ss:word"_qs);
        QCOMPARE(server->database, u"棚卸"_qs);
        QCOMPARE(server->options.size(), 1);
        QCOMPARE(server->options.first().first, u"sslmode"_qs);
        QCOMPARE(DatabaseName::parse(DatabaseName::format(*server))->password, u"p@ss:word"_qs);

        const QString shown = DatabaseName::display(u"postgresql://tanaka:secret@office/shop"_qs);
        QVERIFY2(!shown.contains(u"secret"_qs), qPrintable(shown));
        QCOMPARE(shown, u"postgresql://tanaka@office/shop"_qs);
        // A Japanese name is shown as it is, and what is shown reads back as the same database.
        const QString japanese = DatabaseName::display(u"postgresql://%E7%94%B0%E4%B8%AD@office/%E6%A3%9A%E5%8D%B8"_qs);
        QCOMPARE(japanese, u"postgresql://田中@office/棚卸"_qs);
        QCOMPARE(DatabaseName::parse(japanese)->database, u"棚卸"_qs);
        // No host: libpq's own default (PGHOST or the local socket), and the URI still reads as one.
        QCOMPARE(serverUri(u"shop"_qs), u"postgresql:///shop"_qs);
        QCOMPARE(DatabaseName::parse(u"postgresql:///shop"_qs)->host, QString());
        QCOMPARE(DatabaseName::display(u"/tmp/shop.idb"_qs), u"/tmp/shop.idb"_qs);
        QVERIFY(!DatabaseName::parse(u"postgresql://office/shop/more"_qs));
        // A URI that does not read as one is refused, its password not shown either.
        QString why;
        const QString broken = u"postgresql://tanaka:secret@office:port/shop"_qs;
        QVERIFY(!DatabaseName::parse(broken, &why));
        QVERIFY2(!why.isEmpty() && !why.contains(u"secret"_qs), qPrintable(why));
        QVERIFY2(!DatabaseName::display(broken).contains(u"secret"_qs), qPrintable(DatabaseName::display(broken)));
    }

    // A new database opens on the engine the run is for, with today's schema and the
    // reserved category, and the command line works on it by the same name.
    void freshDatabaseOpens()
    {
        TestEnvironment env;
        QString error;
        const QString name = freshDatabase(env, u"shop.idb"_qs, &error);
        QVERIFY2(!name.isEmpty(), qPrintable(error));
        Database db;
        QVERIFY2(db.open(name, &error), qPrintable(error));
        QCOMPARE(db.engine(), testEngine());
        QCOMPARE(db.isServer(), testEngine() == Engine::Postgres);
        QCOMPARE(db.fileState(), Database::FileState::Same);
        QSqlDatabase connection = db.connection();
        QVERIFY2(Schema::verify(connection, &error), qPrintable(error));
        QCOMPARE(Schema::version(connection), Schema::UserVersion);
        QCOMPARE(rowCount(db, Table::Koumoku), 1);
        QCOMPARE(rowCount(db, Table::Tana), 0);
        QCOMPARE(db.otherStations(), std::optional<int>(0));
        if (db.isServer())
            QVERIFY2(ServerSchema::engineName(connection).startsWith(u"PostgreSQL 15."_qs),
                     qPrintable(ServerSchema::engineName(connection)));

        QVERIFY(addSampleLines(db, 250));
        QCOMPARE(rowCount(db, Table::Tana), 250);
        QCOMPARE(rowCount(db, Table::Shohin), 250);
        QCOMPARE(lineField(db, 1, "品名").toString(), u"商品名・サンプル第0号（特大）"_qs);
        QCOMPARE(lineField(db, 250, "価格").toDouble(), (1 + 249 % 17) * (100.0 + 249));
        // The numbering goes on after the sample lines, which were written with their IDs.
        QCOMPARE(db.nextId(Table::Tana), 251);
        QVERIFY(!lineField(db, 251, "品名").isValid());

        // A read-only opening refuses writes on either engine.
        Database reader;
        QVERIFY2(reader.open(name, &error, Database::Access::ReadOnly), qPrintable(error));
        QVERIFY(!addLine(reader, 9000));
        QCOMPARE(rowCount(reader, Table::Tana), 250);
    }

    // Two stations at once: each ID goes to one of them only, and a block of IDs reserved
    // for many rows holds no ID the other station is given meanwhile.
    void idsUnderTwoConnections()
    {
        TestEnvironment env;
        QString error;
        const QString name = freshDatabase(env, u"shop.idb"_qs, &error);
        QVERIFY2(!name.isEmpty(), qPrintable(error));
        Database first, second;
        QVERIFY2(first.open(name, &error), qPrintable(error));
        QVERIFY2(second.open(name, &error), qPrintable(error));
        if (first.isServer())
            QCOMPARE(first.otherStations(), std::optional<int>(1));

        QSet<int> given;
        for (int round = 0; round < 20; ++round) {
            for (const Database* station : { &first, &second }) {
                const int id = station->nextId(Table::Tana);
                QVERIFY2(!given.contains(id), qPrintable(QString::number(id)));
                given.insert(id);
                QVERIFY(addLine(*station, id));
            }
        }
        QCOMPARE(rowCount(first, Table::Tana), 40);
        if (!first.isServer())
            return;
        // On the server, taking a number is enough: nobody else is given it, written or not.
        const int a = first.nextId(Table::Shohin);
        const int b = second.nextId(Table::Shohin);
        QVERIFY(a != b);
        const int block = first.reserveIds(Table::Tana, 1000);
        QVERIFY(block > 0);
        const int single = second.nextId(Table::Tana);
        QVERIFY2(single < block || single >= block + 1000, qPrintable(u"%1 in %2"_qs.arg(single).arg(block)));
        // Rows written with their own IDs beyond the sequence: the numbering catches up.
        QVERIFY(addLine(first, 50000));
        QVERIFY(first.catchUpIds());
        QCOMPARE(second.nextId(Table::Tana), 50001);
    }

    // What another station commits moves this connection's stamp (the lists and the status
    // line then read again), what this one writes moves its own count only; figures kept at
    // a stamp are no longer handed out once another station changed the rows.
    void changeStampsFollowOtherStations()
    {
        TestEnvironment env;
        QString error;
        const QString name = freshDatabase(env, u"shop.idb"_qs, &error);
        QVERIFY2(!name.isEmpty(), qPrintable(error));
        Database here, there;
        QVERIFY2(here.open(name, &error), qPrintable(error));
        QVERIFY2(there.open(name, &error), qPrintable(error));

        const auto start = here.changeStamp();
        QVERIFY(start);
        QCOMPARE(here.changeStamp(), start);
        here.remember(u"count"_qs, { 0 }, *start);

        QVERIFY(addLine(there, there.nextId(Table::Tana)));
        QTRY_VERIFY_WITH_TIMEOUT(here.changeStamp() && here.changeStamp()->othersVersion != start->othersVersion, 5000);
        const auto afterOthers = here.changeStamp();
        QCOMPARE(afterOthers->ownChanges, start->ownChanges);
        QVERIFY(!here.remembered(u"count"_qs, *afterOthers));
        QCOMPARE(here.changeStamp(), afterOthers);

        const auto thereBefore = there.changeStamp();
        QVERIFY(thereBefore);
        QVERIFY(addLine(here, here.nextId(Table::Tana)));
        const auto afterOwn = here.changeStamp();
        QVERIFY(afterOwn);
        QVERIFY(afterOwn->ownChanges != afterOthers->ownChanges);
        QCOMPARE(afterOwn->othersVersion, afterOthers->othersVersion);
        QTRY_VERIFY_WITH_TIMEOUT(
            there.changeStamp() && there.changeStamp()->othersVersion != thereBefore->othersVersion, 5000);
        // A master too: a product added at one station is news to the other.
        const auto beforeProduct = here.changeStamp();
        QVERIFY(there.exec(uR"(INSERT INTO "仕入商品" ("品名ID", "品名") VALUES (?, ?))"_qs,
                           { there.nextId(Table::Shohin), u"新しい商品"_qs }));
        QTRY_VERIFY_WITH_TIMEOUT(here.changeStamp() && !(*here.changeStamp() == *beforeProduct), 5000);
        if (!here.isServer())
            return;
        // Another program on the server (the administrator's psql) is told of as well.
        const auto beforePsql = here.changeStamp();
        QProcess psql;
        psql.start(u"psql"_qs,
                   { u"-q"_qs, u"-d"_qs, DatabaseName::parse(name)->database, u"-c"_qs,
                     uR"(INSERT INTO "単位" ("単位ID", "単位") VALUES (90, 'ケース'))"_qs });
        QVERIFY(psql.waitForFinished(60000));
        QCOMPARE(psql.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(here.changeStamp() && here.changeStamp()->othersVersion != beforePsql->othersVersion,
                                 5000);
    }

    // The server ends the session (an administrator, a restart): the statement that meets it
    // fails as a lost connection, the next one connects again and goes through, and the
    // stamp moves, since what changed meanwhile was not told.
    void serverGoesAwayAndBack()
    {
        if (testEngine() != Engine::Postgres)
            QSKIP("a file does not go away this way");
        TestEnvironment env;
        QString error;
        const QString name = freshDatabase(env, u"shop.idb"_qs, &error);
        QVERIFY2(!name.isEmpty(), qPrintable(error));
        Database db;
        QVERIFY2(db.open(name, &error), qPrintable(error));
        QVERIFY(addLine(db, db.nextId(Table::Tana)));
        QVERIFY(!db.isConnectionLost());
        const auto before = db.changeStamp();
        QVERIFY(before);

        QVERIFY(onServer(u"postgres"_qs,
                         { u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                           "WHERE application_name = 'kotrina'"_qs }));
        QVERIFY(!addLine(db, 1000));
        QVERIFY(db.isConnectionLost());
        QVERIFY2(addLine(db, 1001), qPrintable(db.connection().lastError().text()));
        QVERIFY(!db.isConnectionLost());
        QCOMPARE(rowCount(db, Table::Tana), 2);
        QVERIFY(lineField(db, 1001, "品名").isValid());
        const auto after = db.changeStamp();
        QVERIFY(after);
        QVERIFY(after->othersVersion != before->othersVersion);
        // A transaction begun after it connected again commits as any other.
        Transaction transaction(db);
        QVERIFY(transaction.isActive());
        QVERIFY(addLine(db, 1002));
        QVERIFY(transaction.commit());
        QCOMPARE(rowCount(db, Table::Tana), 3);
    }

    // The server's part of the database check: sound after server init; a sequence left
    // behind rows written with their own IDs and a table whose changes are no longer told
    // are found, and the first is put right by catchUpIds.
    void serverCheck()
    {
        if (testEngine() != Engine::Postgres)
            QSKIP("the engine's integrity check covers a file");
        TestEnvironment env;
        QString error;
        const QString name = freshDatabase(env, u"shop.idb"_qs, &error);
        QVERIFY2(!name.isEmpty(), qPrintable(error));
        Database db;
        QVERIFY2(db.open(name, &error), qPrintable(error));
        QSqlDatabase connection = db.connection();
        QCOMPARE(ServerSchema::problems(connection), QStringList());

        QVERIFY(addLine(db, 500));
        QStringList problems = ServerSchema::problems(connection);
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.first().contains(u"棚卸マスター"_qs) && problems.first().contains(u"500"_qs),
                 qPrintable(problems.first()));
        // A copied history keeps its numbers too.
        QVERIFY(db.exec(uR"(INSERT INTO "変更履歴" ("番号", "時刻", "種類") VALUES (?, ?, ?))"_qs,
                        { 77, u"2026-03-31 10:00:00.000"_qs, u"追加"_qs }));
        QCOMPARE(ServerSchema::problems(connection).size(), 2);
        QVERIFY(db.catchUpIds());
        QCOMPARE(ServerSchema::problems(connection), QStringList());
        QCOMPARE(db.nextId(Table::Tana), 501);
        QVERIFY(db.exec(uR"(INSERT INTO "変更履歴" ("時刻", "種類") VALUES (?, ?))"_qs,
                        { u"2026-03-31 10:00:01.000"_qs, u"追加"_qs }));
        QSqlQuery last(connection);
        QVERIFY(last.exec(uR"(SELECT MAX("番号") FROM "変更履歴")"_qs) && last.next());
        QCOMPARE(last.value(0).toInt(), 78);
        last.finish();

        QVERIFY(QSqlQuery(connection).exec(uR"(DROP TRIGGER "単位_変更通知" ON "単位")"_qs));
        problems = ServerSchema::problems(connection);
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.first().contains(u"単位"_qs), qPrintable(problems.first()));
    }

    // `kotrina server init` makes an empty database on the server into one the program
    // opens, and refuses with status 2 and the reason: a database made already, one
    // holding other tables (named), a server that does not answer, a wrong password.
    void serverInitRefusals()
    {
        if (testEngine() != Engine::Postgres)
            QSKIP("the server's own command; run by engines_pg");
        const QString database = u"init_%1"_qs.arg(QCoreApplication::applicationPid());
        QVERIFY(onServer(u"postgres"_qs, { uR"(CREATE DATABASE "%1")"_qs.arg(database) }));
        const QString uri = serverUri(database);
        Run run = kotrina({ u"server"_qs, u"init"_qs, uri });
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.contains(uri), qPrintable(run.out));
        Database db;
        QString error;
        QVERIFY2(db.open(uri, &error), qPrintable(error));
        db.close();

        run = kotrina({ u"server"_qs, u"init"_qs, uri });
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(u"すでに棚卸のデータベースとして作成されています"_qs), qPrintable(run.err));

        const QString other = u"other_%1"_qs.arg(QCoreApplication::applicationPid());
        QVERIFY(onServer(u"postgres"_qs, { uR"(CREATE DATABASE "%1")"_qs.arg(other) }));
        QVERIFY(onServer(other, { u"CREATE TABLE 顧客 (id integer)"_qs, u"CREATE TABLE orders (id integer)"_qs }));
        run = kotrina({ u"server"_qs, u"init"_qs, serverUri(other) });
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(u"他のテーブルがあります"_qs) && run.err.contains(u"顧客"_qs)
                     && run.err.contains(u"orders"_qs),
                 qPrintable(run.err));
        // Nothing of ours was added to it.
        QVERIFY(!Database().open(serverUri(other)));

        // Nobody listens on port 1.
        run = kotrina({ u"server"_qs, u"init"_qs, u"postgresql://127.0.0.1:1/shop"_qs });
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(u"サーバーに接続できません"_qs), qPrintable(run.err));
        // Nor does any other command get to work there.
        run = kotrina({ u"check"_qs, u"postgresql://127.0.0.1:1/shop"_qs, u"--date"_qs, u"2026-03-31"_qs });
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(u"サーバーのデータベースを開けません（postgresql://127.0.0.1:1/shop）"_qs),
                 qPrintable(run.err));

        // A wrong password over TCP, where the cluster asks for one; the password is not shown.
        const QString wrong = u"postgresql://%1:wrong-secret@localhost:%2/%3"_qs.arg(
            qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGPORT"), database);
        run = kotrina({ u"server"_qs, u"init"_qs, wrong });
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(u"サーバーに接続できません"_qs) && run.err.contains(u"password"_qs),
                 qPrintable(run.err));
        QVERIFY(!run.err.contains(u"wrong-secret"_qs));

        run = kotrina({ u"server"_qs, u"init"_qs, u"/tmp/shop.idb"_qs });
        QCOMPARE(run.status, 2);
    }
};

KOTRINA_REGISTER_TEST(TestEngine)
#include "TestEngine.moc"
