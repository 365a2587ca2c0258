// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Kotrina developers
#include "MainWindowTest.h"
#include "SampleData.h"
#include "TestRegistry.h"
#include "core/app/SingleInstance.h"
#include "gui/shell/Startup.h"

#include <QDir>
#include <QProcess>
#include <csignal>

namespace {

// The real program, started as a file manager (`kotrina %f`) or a desktop session starts it,
// in this test's environment (KOTRINA_HOME, XDG_CONFIG_HOME); killed if it is still running.
struct Program : QProcess
{
    explicit Program(const QStringList& arguments, const QString& folder = {})
    {
        setWorkingDirectory(folder);
        start(QStringLiteral(KOTRINA_EXECUTABLE), arguments);
    }
    ~Program() override
    {
        kill();
        waitForFinished();
    }
    // Its exit status once it has ended, -1 when it does not end or crashes. This process's
    // event loop runs meanwhile: it may be the running program the start talks to.
    int status()
    {
        if (!QTest::qWaitFor([this] { return state() == NotRunning; }, 30000) || exitStatus() != NormalExit)
            return -1;
        return exitCode();
    }
};

} // namespace

class TestRunningProgram : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondStartHandsItsFileOver();
    void endsThroughTheClosingStepsOnSignal_data();
    void endsThroughTheClosingStepsOnSignal();
};

void TestRunningProgram::secondStartHandsItsFileOver()
{
    MainWindow m;
    const QString a = m.env.newDatabase(u"店A.idb"_qs);
    QVERIFY(QDir().mkpath(m.env.path(u"本店 の 棚卸"_qs)));
    // Quotes, spaces and a line break are all legal in a file's name.
    const QString bName = u"店B \"本店\" 'x'\n2026.idb"_qs;
    const QString b = m.env.newDatabase(u"本店 の 棚卸/"_qs + bName);
    m.start(a);
    SingleInstance instance(SingleInstance::keyFor(m.env.dataDir()));
    QVERIFY(instance.listen());
    listenForHandOver(instance, *m.window);
    // The file box and the status line name the open file (the setting only one opened later).
    const QStringList onA { a, a };
    auto named = [&m] { return m.fileNames().first(2); };

    // Without a file, and with the open file under another name of the same file, the
    // running program only comes forward.
    QCOMPARE(Program({}).status(), 0);
    QCOMPARE(Program({ u"./店A.idb"_qs }, m.env.root()).status(), 0);
    ScreenTest::settle();
    QVERIFY(m.prompter.shown().isEmpty());
    QCOMPARE(named(), onA);

    // Another file, named relative to the folder the second start was given: the user is
    // asked, and No keeps the open file.
    m.prompter.answerAsk(false);
    QCOMPARE(Program({ bName }, m.env.path(u"本店 の 棚卸"_qs)).status(), 0);
    QTRY_COMPARE(m.prompter.shown().size(), 1);
    QCOMPARE(m.prompter.shown().constFirst().text,
             u"開いているファイルを閉じて、次のファイルを開きますか？\r開いているファイル："_qs + a
                 + u"\r開くファイル："_qs + b);
    ScreenTest::settle();
    QCOMPARE(named(), onA);

    // Yes: the open command takes over, and the window works on B.
    m.prompter.answerAsk(true);
    QCOMPARE(Program({ bName }, m.env.path(u"本店 の 棚卸"_qs)).status(), 0);
    QTRY_COMPARE(m.fileNames(), QStringList({ b, b, b }));
    QCOMPARE(m.state.DatabaseFileName, b);
    QVERIFY(m.state.ConnectionOpen);

    // While the entry screen is open the file is not changed under it: the user is told.
    m.prompter.clear();
    m.trigger("mnuPreTana");
    auto* entry = m.window->findChild<QWidget*>(u"frmTana"_qs);
    QVERIFY(entry && entry->isVisible());
    QCOMPARE(Program({ a }).status(), 0);
    QTRY_COMPARE(m.prompter.shown().size(), 1);
    QCOMPARE(m.prompter.shown().constFirst().text,
             u"次のファイルを開くよう指示されましたが、開いている画面があるため開けませんでした。\r"
             "開いている画面をすべて閉じてから、もう一度開いてください。\r"_qs
                 + a);
    QCOMPARE(m.state.DatabaseFileName, b);
    entry->close();
    ScreenTest::settle();

    // A file that is gone gets the messages 開く gives for it, and B stays open.
    const QString gone = m.env.path(u"閉店.idb"_qs);
    m.prompter.clear();
    m.prompter.answerFile(gone);
    m.trigger("mnuOpen");
    const QStringList fromMenu = m.prompter.texts();
    QVERIFY(!fromMenu.isEmpty());
    m.prompter.clear();
    m.prompter.answerAsk(true);
    QCOMPARE(Program({ gone }).status(), 0);
    QTRY_COMPARE(m.prompter.texts().size(), 1 + fromMenu.size());
    QCOMPARE(m.prompter.texts().mid(1), fromMenu);
    QCOMPARE(m.state.DatabaseFileName, b);
    QVERIFY(m.state.ConnectionOpen);

    // A server's database goes over as written, whatever folder the start was given; the
    // question names it without its password, and a server that does not answer says why.
    m.prompter.clear();
    m.prompter.answerAsk(true);
    QCOMPARE(Program({ u"postgresql://tanaka:himitsu@127.0.0.1:1/honten"_qs }, m.env.path(u"本店 の 棚卸"_qs)).status(),
             0);
    QTRY_COMPARE(m.prompter.texts().size(), 2);
    QVERIFY(m.prompter.texts()[0].endsWith(u"\r開くファイル：postgresql://tanaka@127.0.0.1:1/honten"_qs));
    QVERIFY(m.prompter.texts()[1].startsWith(u"サーバーのデータベースに接続できませんでした。"_qs));
    QVERIFY(!m.prompter.texts().join(QString()).contains(u"himitsu"_qs));
    QCOMPARE(m.state.DatabaseFileName, b);
}

void TestRunningProgram::endsThroughTheClosingStepsOnSignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("firstRun"); // on the template, the guidance's windows up
    QTest::addColumn<bool>("toldAtClose"); // a backup of unknown state kept, which the close tells
    QTest::addColumn<bool>("damaged"); // the start's message on the damaged file waits for an answer
    QTest::newRow("SIGTERM") << SIGTERM << false << false << false;
    QTest::newRow("SIGHUP") << SIGHUP << false << false << false;
    QTest::newRow("SIGINT") << SIGINT << false << false << false;
    QTest::newRow("SIGTERM during the first-run guidance") << SIGTERM << true << false << false;
    QTest::newRow("SIGTERM with something to tell") << SIGTERM << false << true << false;
    QTest::newRow("SIGTERM before the window is up") << SIGTERM << false << false << true;
}

void TestRunningProgram::endsThroughTheClosingStepsOnSignal()
{
    QFETCH(int, signal);
    QFETCH(bool, firstRun);
    QFETCH(bool, toldAtClose);
    QFETCH(bool, damaged);
    TestEnvironment env;
    const QString file = sampleDatabase(env, 3, u"店A.idb"_qs);
    QVERIFY(!file.isEmpty());
    if (damaged) // cut off after its first page: the start says so before the window is up
        QVERIFY(QFile::resize(file, 5000));
    const QByteArray bytes = readAll(file);
    const QString backup = env.paths().backupPath();
    QVERIFY(!QFileInfo::exists(env.settingsFile()));
    if (toldAtClose)
        QVERIFY(QFile::copy(env.newDatabase(u"古い控え.idb"_qs), backup));

    Program program(firstRun ? QStringList() : QStringList { file });
    QVERIFY(QTest::qWaitFor(
        [&] {
            return SingleInstance(SingleInstance::keyFor(env.dataDir())).handOverToRunning({}, 200)
                != SingleInstance::HandOver::NoneRunning;
        },
        30000));
    if (firstRun || damaged) // the guidance's tip window, or the damage message, waits for its OK
        QTest::qWait(1000);
    QCOMPARE(::kill(pid_t(program.processId()), signal), 0);
    QCOMPARE(program.status(), 128 + signal);
    if (damaged) {
        // The message on the damaged file was given up; the closing steps leave it as it was
        // and keep no copy of it.
        QCOMPARE(readAll(file), bytes);
        QVERIFY(!QFileInfo::exists(backup));
        return;
    }

    // The settings of the closing steps are stored, and the backup is the open file's copy.
    FixedClock clock(QDate(2026, 3, 31));
    Settings stored(env.settingsFile(), clock);
    QVERIFY(!stored.value(Setting::FDate).isEmpty());
    QVERIFY(!stored.value(Setting::MainLeft).isEmpty());
    QCOMPARE(QFileInfo::exists(backup), !firstRun); // the template is never backed up
    if (!firstRun) {
        Database copy;
        QVERIFY(copy.open(backup));
        QCOMPARE(rowCount(copy, Table::Tana), 3);
    }
    // Nobody is there to read what the close tells: it goes to standard error, and the
    // program does not wait for an OK.
    QCOMPARE(QString::fromUtf8(program.readAllStandardError()).contains(u"BackupKotrina-"_qs), toldAtClose);
}

KOTRINA_REGISTER_TEST(TestRunningProgram)
#include "TestRunningProgram.moc"
