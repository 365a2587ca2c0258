// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Kotrina developers
#include "TestEnvironment.h"
#include "TestRegistry.h"
#include "core/store/ServerLogin.h"

#include <QFile>
#include <QTest>

// The names of a server's databases and the password file that keeps a station's password.
class TestServerLogin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namesOfServerDatabases_data();
    void namesOfServerDatabases();
    void sameDatabaseWhateverThePassword();
    void passwordFileKeepsOneLinePerLogin();
};

void TestServerLogin::namesOfServerDatabases_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("parts"); // host, port, database, user, password; empty: a file path
    QTest::addColumn<QString>("shown");
    QTest::newRow("short form") << u"postgresql://tanaka@office/shop"_qs
                                << QStringList { u"office"_qs, u"5432"_qs, u"shop"_qs, u"tanaka"_qs, QString() }
                                << u"postgresql://tanaka@office/shop"_qs;
    // A colon and a percent sign in a password, a Japanese database name, another port and
    // the connection's options all travel; the password is never shown.
    QTest::newRow("everything")
        << u"postgres://tanaka:pa%3As%25s@192.168.1.20:5433/%E6%9C%AC%E5%BA%97?sslmode=require"_qs
        << QStringList { u"192.168.1.20"_qs, u"5433"_qs, u"本店"_qs, u"tanaka"_qs, u"pa:s%s"_qs }
        << u"postgresql://tanaka@192.168.1.20:5433/本店?sslmode=require"_qs;
    QTest::newRow("no host: this computer")
        << u"postgresql:///shop"_qs << QStringList { u"localhost"_qs, u"5432"_qs, u"shop"_qs, QString(), QString() }
        << u"postgresql:///shop"_qs;
    QTest::newRow("a file") << u"/home/tanaka/棚卸/postgresql.idb"_qs << QStringList()
                            << u"/home/tanaka/棚卸/postgresql.idb"_qs;
    QTest::newRow("a folder named like a scheme")
        << u"postgresql:/shop.idb"_qs << QStringList() << u"postgresql:/shop.idb"_qs;
}

void TestServerLogin::namesOfServerDatabases()
{
    QFETCH(QString, name);
    QFETCH(QStringList, parts);
    QFETCH(QString, shown);
    QCOMPARE(ServerLogin::isServerName(name), !parts.isEmpty());
    QCOMPARE(ServerLogin::shown(name), shown);
    const std::optional<ServerLogin> login = ServerLogin::fromName(name);
    QCOMPARE(login.has_value(), !parts.isEmpty());
    if (!login)
        return;
    QCOMPARE(QStringList({ login->host, QString::number(login->port), login->database, login->user, login->password }),
             parts);
    // Written again with its password, the name reads back the same.
    const std::optional<ServerLogin> again = ServerLogin::fromName(login->name(true));
    QVERIFY(again);
    QCOMPARE(QStringList({ again->host, QString::number(again->port), again->database, again->user, again->password }),
             parts);
    QCOMPARE(again->options, login->options);
    QVERIFY(login->password.isEmpty() || !login->name().contains(login->password));
}

void TestServerLogin::sameDatabaseWhateverThePassword()
{
    const QString a = u"postgresql://tanaka:one@Office/shop"_qs;
    QVERIFY(ServerLogin::sameDatabase(a, u"postgres://tanaka@office:5432/shop"_qs));
    QVERIFY(!ServerLogin::sameDatabase(a, u"postgresql://suzuki:one@office/shop"_qs));
    QVERIFY(!ServerLogin::sameDatabase(a, u"postgresql://tanaka:one@office:5433/shop"_qs));
    QVERIFY(!ServerLogin::sameDatabase(a, u"postgresql://tanaka:one@office/shop2"_qs));
    QVERIFY(!ServerLogin::sameDatabase(u"/tmp/shop.idb"_qs, u"/tmp/shop.idb"_qs));
}

void TestServerLogin::passwordFileKeepsOneLinePerLogin()
{
    TestEnvironment env;
    const QString file = env.writeFile(u"home/.pgpass"_qs,
                                       "# kept by hand\n"
                                       "office:5432:shop:tanaka:old\n"
                                       "office:5432:*:postgres:admin\n");
    const QByteArray before = qgetenv("PGPASSFILE");
    qputenv("PGPASSFILE", file.toLocal8Bit());
    const auto restore = qScopeGuard([&before] { qputenv("PGPASSFILE", before); });
    QCOMPARE(PasswordFile::path(), file);

    ServerLogin login = *ServerLogin::fromName(u"postgresql://tanaka@office/shop"_qs);
    login.password = u"new:pass\\word"_qs;
    QString error;
    QVERIFY2(PasswordFile::store(login, &error), qPrintable(error));
    // The line for this login is replaced, the others stay; libpq reads a file its owner alone may read.
    QCOMPARE(readAll(file),
             QByteArray("# kept by hand\n"
                        "office:5432:*:postgres:admin\n"
                        "office:5432:shop:tanaka:new\\:pass\\\\word\n"));
    QCOMPARE(QFile::permissions(file) & 0xF0FF, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // A new file is made the same way; another database of the same user gets a line of its own.
    QVERIFY(QFile::remove(file));
    QVERIFY(PasswordFile::store(login));
    login.database = u"本店"_qs;
    login.password = u"x"_qs;
    QVERIFY(PasswordFile::store(login));
    QCOMPARE(QString::fromUtf8(readAll(file)),
             u"office:5432:shop:tanaka:new\\:pass\\\\word\noffice:5432:本店:tanaka:x\n"_qs);
    QCOMPARE(QFile::permissions(file) & 0xF0FF, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

KOTRINA_REGISTER_TEST(TestServerLogin)
#include "TestServerLogin.moc"
