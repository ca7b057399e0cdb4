// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/NoteRequests.h"
#include "platform/base/SessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTest>

namespace {

// What the program would do, written down instead of done.
class FakeNoteRequests final : public NoteRequests
{
public:
    // Settable, so a row can move the upper limit on note numbers: with 3 notes, note 4 is
    // refused, and with 5, note 5 is printed.
    qint64 noteCount() const override { return count; }
    // Differs from the notes the other rows name, so a row passing 0 shows the substitution: Print
    // of 0 must give "note 2" and Append to 0 must record "2:x".
    qint64 currentNote() const override { return 2; }
    std::optional<QByteArray> noteText(qint64 note, QString *) override
    {
        // One byte more than 64 MiB, that is 67108865 against the 67108864 named in the expected
        // error message.
        return large ? QByteArray(64 * 1024 * 1024 + 1, 'x') : "note " + QByteArray::number(note);
    }
    bool appendToNote(qint64 note, const QString &text, QString *error) override
    {
        // Refuses before recording, so the appended list stays empty and calls() can check that a
        // failed call left no trace. The text set here must come back as the message of the bus
        // error.
        if (refuse) {
            *error = QStringLiteral("the disk is full");
            return false;
        }
        // The text goes in last, so a percent sign in it is not taken for a placeholder. Note 1
        // with "x" is recorded as "1:x".
        appended << QStringLiteral("%1:%2").arg(note).arg(text);
        return true;
    }
    void showNote(qint64 note) override { shown << note; }

    qint64 count = 3;
    bool refuse = false;
    bool large = false; // the note is longer than a reply may be
    QStringList appended;
    QList<qint64> shown;
};

} // namespace

// The instance's note calls as a script makes them: from a connection of
// its own, so that every argument crosses the bus and is checked there.
class tst_SessionBus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void calls_data();
    void calls();
    void printOfANoteTooLargeForTheBusIsRefused();

private:
    QDBusMessage call(const QString &method, const QVariantList &arguments);

    SessionBus m_bus;
    FakeNoteRequests m_requests;
    // Holds no connection until initTestCase() assigns one; the type has no default constructor,
    // so it needs a name here.
    QDBusConnection m_script = QDBusConnection(QString());
};

void tst_SessionBus::initTestCase()
{
    // The name must be owned and the requests attached before the first call. If a check here
    // fails, Qt Test runs none of the test functions.
    QCOMPARE(m_bus.claim(QStringLiteral("org.scrivlet.Test")), SessionBus::Claim::Owned);
    m_bus.setNoteRequests(&m_requests);
    m_script = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("script"));
    QVERIFY(m_script.isConnected());
}

QDBusMessage tst_SessionBus::call(const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.scrivlet.Test"), QStringLiteral("/org/scrivlet/Instance"),
        QStringLiteral("org.scrivlet.Instance"), method);
    message.setArguments(arguments);
    // The service answers from this same thread, so the wait has to keep the event loop running. A
    // plain blocking call would hold up the very thread that must produce the reply.
    return m_script.call(message, QDBus::BlockWithGui, 60000);
}

void tst_SessionBus::calls_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<qint64>("notes");  // how many the program has
    QTest::addColumn<bool>("refuse");   // the program cannot take the text
    QTest::addColumn<QString>("error"); // the error's name; empty: a reply
    // For an error row this is the expected error message instead, and empty means the message is
    // not compared.
    QTest::addColumn<QString>("done");  // what reached the program
    const QString noSuchNote = QStringLiteral("org.scrivlet.Instance.Error.NoSuchNote");
    // Exactly 16 MiB, the longest text Append takes; the row after it adds one byte and expects
    // TooLarge.
    const QByteArray bound(16 * 1024 * 1024, 'x');
    // The unsigned literals matter: the argument's type is part of the call's signature, which is
    // why the last row's string "1" finds no matching method.
    QTest::newRow("print the current note") << "Print" << QVariantList{0u} << 3LL << false << ""
                                            << "note 2";
    QTest::newRow("print note 3") << "Print" << QVariantList{3u} << 3LL << false << ""
                                  << "note 3";
    QTest::newRow("print note 4 of three")
        << "Print" << QVariantList{4u} << 3LL << false << noSuchNote << "";
    QTest::newRow("print note 5 of five") << "Print" << QVariantList{5u} << 5LL << false << ""
                                          << "note 5";
    // The two bytes c3 a9 must arrive as the single character U+00E9, which shows that the bytes
    // are decoded as UTF-8.
    QTest::newRow("append") << "Append" << QVariantList{1u, QByteArray("caf\xc3\xa9\n")} << 3LL
                            << false << "" << QStringLiteral("1:caf\u00e9\n");
    QTest::newRow("append to the current note")
        << "Append" << QVariantList{0u, QByteArray("x")} << 3LL << false << ""
        << "2:x";
    QTest::newRow("append at the bound") << "Append" << QVariantList{1u, bound} << 3LL << false
                                         << "" << QStringLiteral("1:") + QString::fromLatin1(bound);
    QTest::newRow("append past the bound") << "Append" << QVariantList{1u, bound + 'x'} << 3LL
                                           << false << "org.scrivlet.Instance.Error.TooLarge"
                                           << "";
    QTest::newRow("append what is not UTF-8")
        << "Append" << QVariantList{1u, QByteArray("\xff\xfe")} << 3LL << false
        << "org.scrivlet.Instance.Error.NotText"
        << "";
    QTest::newRow("append to note 9")
        << "Append" << QVariantList{9u, QByteArray("x")} << 5LL << false << noSuchNote << "";
    QTest::newRow("append refused") << "Append" << QVariantList{1u, QByteArray("x")} << 3LL << true
                                    << "org.scrivlet.Instance.Error.Failed"
                                    << "the disk is full";
    QTest::newRow("show note 1") << "Show" << QVariantList{1u} << 3LL << false << ""
                                 << "1";
    QTest::newRow("show note 4 of three")
        << "Show" << QVariantList{4u} << 3LL << false << noSuchNote << "";
    QTest::newRow("a note of the wrong type") << "Show" << QVariantList{QStringLiteral("1")} << 3LL
                                              << false << "org.freedesktop.DBus.Error.UnknownMethod"
                                              << "";
}

void tst_SessionBus::calls()
{
    QFETCH(QString, method);
    QFETCH(QVariantList, arguments);
    QFETCH(qint64, notes);
    QFETCH(bool, refuse);
    QFETCH(QString, error);
    QFETCH(QString, done);
    // Assigning over the object drops what the previous row recorded but keeps its address, so the
    // pointer given to the bus in initTestCase() still holds.
    m_requests = FakeNoteRequests();
    m_requests.count = notes;
    m_requests.refuse = refuse;
    const QDBusMessage reply = call(method, arguments);
    QCOMPARE(reply.errorName(), error);
    if (!error.isEmpty()) {
        // An error has to mean that nothing was done, whichever method was called.
        QVERIFY(m_requests.appended.isEmpty() && m_requests.shown.isEmpty());
        if (!done.isEmpty())
            QCOMPARE(reply.errorMessage(), done);
        return;
    }
    if (method == u"Print")
        QCOMPARE(reply.arguments().value(0).toByteArray(), done.toUtf8());
    else if (method == u"Append")
        QCOMPARE(m_requests.appended, QStringList{done});
    else
        QCOMPARE(m_requests.shown, QList<qint64>{done.toLongLong()});
}

// libdbus would end the program on its reply.
void tst_SessionBus::printOfANoteTooLargeForTheBusIsRefused()
{
    m_requests = FakeNoteRequests();
    m_requests.large = true;
    // Note 3 exists, as the fake has three notes by default, so only the size can be the reason
    // for the refusal.
    const QDBusMessage reply = call(QStringLiteral("Print"), {3u});
    QCOMPARE(reply.errorName(), QStringLiteral("org.scrivlet.Instance.Error.TooLarge"));
    QCOMPARE(reply.errorMessage(),
             QString::fromUtf8("Note 3 is larger than the session bus carries (67108864 bytes); "
                               "Export Note… in Scrivlet's menu writes it to a file."));
    // Still on the bus, and answering.
    m_requests.large = false;
    QCOMPARE(call(QStringLiteral("Print"), {1u}).arguments().value(0).toByteArray(),
             QByteArray("note 1"));
}

// No widgets are involved, but an application object is still needed for the event loop that
// call() runs.
QTEST_GUILESS_MAIN(tst_SessionBus)
#include "tst_SessionBus.moc"
