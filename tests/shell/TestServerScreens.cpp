// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Kotrina developers
#include "MainWindowTest.h"
#include "TestRegistry.h"
#include "core/store/ServerLogin.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>

namespace {

const QString NotConnected = u"サーバーのデータベースに接続できませんでした。"_qs;
// Nothing listens on port 1 of this computer: the connection is refused at once.
const QString Unreachable = u"postgresql://tanaka@127.0.0.1:1/本店"_qs;

// Points libpq's password file into the test's folder for as long as it lives.
struct OwnPasswordFile
{
    explicit OwnPasswordFile(const TestEnvironment& env)
        : before(qgetenv("PGPASSFILE"))
        , path(env.path(u"home/.pgpass"_qs))
    {
        qputenv("PGPASSFILE", path.toLocal8Bit());
    }
    ~OwnPasswordFile() { qputenv("PGPASSFILE", before); }
    QByteArray before;
    QString path;
};

} // namespace

// The main window's ways to a database on a server that need no server to answer: the
// dialog サーバーに接続, a name typed into the file box, and a start on a server that is down.
class TestServerScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void connectDialogKeepsWhatWasTyped();
    void fileBoxOpensANameTypedIntoIt();
    void rememberedServerDownAtStart();
};

void TestServerScreens::connectDialogKeepsWhatWasTyped()
{
    MainWindow m;
    const OwnPasswordFile passwords(m.env);
    const QString shop = m.env.newDatabase();
    m.start(shop);
    QStringList typed;
    bool stayed = false;
    m.modals.steps[u"DialogServer"_qs] = [&](QDialog* dialog) {
        auto box = [dialog](const char* name) { return dialog->findChild<QLineEdit*>(QString::fromLatin1(name)); };
        dialog->activateWindow();
        QTRY_VERIFY(dialog->isActiveWindow());
        // This computer and the user's own name are filled in; the database is the first to type.
        QCOMPARE(box("txtHost")->text(), u"localhost"_qs);
        QCOMPARE(box("txtPort")->text(), u"5432"_qs);
        QCOMPARE(dialog->focusWidget(), box("txtDatabase"));
        // Enter moves on from box to box, and a full-width port is read as its digits.
        ScreenTest::replaceText(box("txtHost"), u"127.0.0.1"_qs);
        QTest::keyClick(box("txtHost"), Qt::Key_Return);
        QCOMPARE(dialog->focusWidget(), box("txtPort"));
        ScreenTest::replaceText(box("txtPort"), u"１"_qs);
        QTest::keyClick(box("txtPort"), Qt::Key_Return);
        QCOMPARE(dialog->focusWidget(), box("txtDatabase"));
        QTest::keyClick(box("txtDatabase"), Qt::Key_Return);
        ScreenTest::replaceText(box("txtUser"), u"tanaka"_qs);
        QTest::keyClick(box("txtUser"), Qt::Key_Return);
        QCOMPARE(dialog->focusWidget(), box("txtPassword"));
        ScreenTest::type(box("txtPassword"), u"himitsu"_qs);
        QTest::mouseClick(dialog->findChild<QCheckBox*>(u"chkSavePassword"_qs), Qt::LeftButton);
        // Without a database nothing is tried; the box missing it takes the focus.
        QTest::keyClick(box("txtPassword"), Qt::Key_Return);
        QCOMPARE(dialog->focusWidget(), box("txtDatabase"));
        ScreenTest::type(box("txtDatabase"), u"本店"_qs);
        // The server does not answer: said, and every box stays as typed.
        QTest::keyClick(box("txtDatabase"), Qt::Key_Return);
        QTest::keyClick(box("txtUser"), Qt::Key_Return);
        QTest::keyClick(box("txtPassword"), Qt::Key_Return);
        stayed = dialog->isVisible();
        for (const char* name : { "txtHost", "txtPort", "txtDatabase", "txtUser", "txtPassword" })
            typed << box(name)->text();
    };
    m.trigger("mnuServer");
    QCOMPARE(m.modals.screens, QStringList { u"DialogServer"_qs });
    QVERIFY(stayed);
    QCOMPARE(typed, QStringList({ u"127.0.0.1"_qs, u"１"_qs, u"本店"_qs, u"tanaka"_qs, u"himitsu"_qs }));
    const QStringList said = m.prompter.texts();
    QCOMPARE(said.size(), 2);
    QCOMPARE(said[0], u"データベース名を入力してください。"_qs);
    QVERIFY2(said[1].startsWith(NotConnected + u"\rサーバーに接続できません。"_qs), qPrintable(said[1]));
    QVERIFY(!said[1].contains(u"himitsu"_qs));
    // The file that was open stays open (the settings still name none); no password was kept anywhere.
    QCOMPARE(m.fileNames(), QStringList({ shop, shop, QString() }));
    QVERIFY(m.state.ConnectionOpen);
    QVERIFY(!QFileInfo::exists(passwords.path));
    QVERIFY(!readAll(m.env.settingsFile()).contains("himitsu"));
}

void TestServerScreens::fileBoxOpensANameTypedIntoIt()
{
    MainWindow m;
    const QString shop = m.env.newDatabase();
    const QString other = m.env.newDatabase(u"支店.idb"_qs);
    m.start(shop);
    auto* box = m.find<QLineEdit>("txtFileName");
    // Enter ends the typing (and moves on, as everywhere in the window).
    QTest::mouseClick(box, Qt::LeftButton);
    ScreenTest::replaceText(box, other);
    QTest::keyClick(box, Qt::Key_Return);
    ScreenTest::settle();
    QCOMPARE(m.fileNames(), QStringList(3, other));
    QVERIFY(m.prompter.texts().isEmpty());

    // A server that does not answer: said with its reason, and the box names the open file again.
    QTest::mouseClick(box, Qt::LeftButton);
    ScreenTest::replaceText(box, u"postgresql://tanaka:himitsu@127.0.0.1:1/本店"_qs);
    QTest::keyClick(box, Qt::Key_Return);
    ScreenTest::settle();
    QCOMPARE(m.prompter.texts().size(), 1);
    QVERIFY(m.prompter.texts().constFirst().startsWith(NotConnected));
    QVERIFY(!m.prompter.texts().constFirst().contains(u"himitsu"_qs));
    QCOMPARE(m.fileNames(), QStringList(3, other));
    QVERIFY(!m.window->windowTitle().contains(u"postgresql"_qs));
}

void TestServerScreens::rememberedServerDownAtStart()
{
    MainWindow m;
    const QString backup = m.env.writeFile(u"home/BackupKotrina.idb"_qs, "last good backup");
    m.settings.setValue(Setting::MDBFileName, Unreachable);
    m.start();
    // The program starts and says what to do; the box names the server's database.
    QCOMPARE(m.prompter.texts().size(), 1);
    const QString said = m.prompter.texts().constFirst();
    QVERIFY2(said.startsWith(NotConnected), qPrintable(said));
    QVERIFY(said.contains(u"ﾌｧｲﾙ → サーバーに接続"_qs));
    QVERIFY(m.window->isVisible());
    QVERIFY(!m.state.ConnectionOpen);
    QCOMPARE(m.find<QLineEdit>("txtFileName")->text(), Unreachable);
    QVERIFY(m.modals.tips.isEmpty()); // no first-run guidance: a database was chosen before

    // The dialog starts on that server, and the close keeps the last backup.
    m.modals.steps[u"DialogServer"_qs] = [](QDialog* dialog) {
        QCOMPARE(dialog->findChild<QLineEdit*>(u"txtHost"_qs)->text(), u"127.0.0.1"_qs);
        QCOMPARE(dialog->findChild<QLineEdit*>(u"txtDatabase"_qs)->text(), u"本店"_qs);
        QCOMPARE(dialog->focusWidget(), dialog->findChild<QLineEdit*>(u"txtPassword"_qs));
    };
    m.trigger("mnuServer");
    m.window->close();
    QCOMPARE(m.prompter.texts().size(), 1);
    QCOMPARE(readAll(backup), QByteArray("last good backup"));
}

KOTRINA_REGISTER_TEST(TestServerScreens)
#include "TestServerScreens.moc"
