#include "sandbox/tally_stand_in.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    int exitCode;
    QString out;
    QString err;
};

Run tool(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(CORVANE_TALLY_PATH), args);
    process.waitForFinished(30000);
    return Run{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
               QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

class CorvaneTallyTest : public QObject {
    Q_OBJECT

private:
    sandbox::TallyStandIn m_tally;
    QString m_port;
    QTemporaryDir m_dir;

    // Returns the full path to hand to --file. A name used twice would overwrite the earlier
    // content, so each caller picks its own.
    QString file(const char *name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

private Q_SLOTS:
    // Qt Test calls this once before the first test function, so the port is known to every test
    // that needs it.
    void initTestCase() { m_port = QString::number(m_tally.start()); }

    void talksToTally()
    {
        const Run ping = tool({u"--port"_qs, m_port, u"ping"_qs});
        QCOMPARE(ping.exitCode, 0);
        QVERIFY(ping.out.contains(m_port));

        const Run types = tool({u"--port"_qs, m_port, u"voucher-types"_qs});
        QCOMPARE(types.out.split(u'\n').first(), u"Sales"_qs);

        const Run ledgers = tool({u"--port"_qs, m_port, u"masters"_qs, u"ledgers"_qs});
        // One ledger per line with fields split by tabs; the size check comes first because the
        // indexing below relies on it.
        const QStringList first = ledgers.out.split(u'\n').first().split(u'\t');
        QCOMPARE(first.size(), 3);
        QCOMPARE(first[0], u"Cash"_qs);
        QVERIFY(first[1].endsWith(u"-00000023"_qs) || !first[1].isEmpty());

        const Run count = tool({u"--port"_qs, m_port, u"count"_qs, u"--type"_qs, u"Sales"_qs, u"--from"_qs,
                                u"2024-01-01"_qs, u"--to"_qs, u"2024-12-31"_qs});
        QCOMPARE(count.out, u"2\n"_qs);
    }

    void readsFilesLikeReplies()
    {
        // The UTF-16 bytes show that the encoding is handled for files too. &#4; refers to a
        // control character that XML 1.0 forbids, so a strict parser would refuse the text unless
        // it is dropped first.
        const QString utf16 = file("types.xml", QByteArray::fromStdString(sandbox::toUtf16le(
                                                    "<ENVELOPE><VOUCHERTYPE><NAME.LIST><NAME>Sales &amp; "
                                                    "Co&#4;</NAME></NAME.LIST></VOUCHERTYPE></ENVELOPE>")));
        const Run types = tool({u"--file"_qs, utf16, u"voucher-types"_qs});
        QCOMPARE(types.err, QString());
        QCOMPARE(types.out, u"Sales & Co\n"_qs);
        // decode drops the forbidden reference but leaves &amp; escaped, as its output is still
        // XML; voucher-types above prints the plain value, with a bare &.
        QCOMPARE(
            tool({u"--file"_qs, utf16, u"decode"_qs}).out,
            u"<ENVELOPE><VOUCHERTYPE><NAME.LIST><NAME>Sales &amp; Co</NAME></NAME.LIST></VOUCHERTYPE></ENVELOPE>"_qs);

        // There is no ALTERED element, so that count is reported as 0. The one error makes the
        // result "not clean", and the LINEERROR text follows on its own line.
        const QString result =
            file("result.xml", "<RESPONSE><LINEERROR>Ledger 'X' does not exist!</LINEERROR>"
                               "<CREATED>1</CREATED><ERRORS>1</ERRORS></RESPONSE>");
        QCOMPARE(tool({u"--file"_qs, result, u"import-result"_qs}).out,
                 u"Created 1 · Altered 0 · Errors 1\nnot clean\nLedger 'X' does not exist!\n"_qs);
        // Counts opening VOUCHER tags, with or without a space before the bracket. VOUCHERTYPENAME
        // shares the prefix but must not count, and the second voucher is never closed, yet the
        // answer is 2.
        QCOMPARE(tool({u"--file"_qs, file("vouchers.xml", "<VOUCHER><VOUCHERTYPENAME/></VOUCHER><VOUCHER >"),
                       u"count"_qs})
                     .out,
                 u"2\n"_qs);
    }

    void failuresSayTheConnectorsMessage()
    {
        const Run broken = tool({u"--file"_qs, file("broken.xml", "not xml"), u"masters"_qs, u"items"_qs});
        QCOMPARE(broken.exitCode, 1);
        QCOMPARE(broken.err.trimmed(), u"Tally sent a reply that could not be read."_qs);

        sandbox::TallyStandIn closed;
        const QString port = QString::number(closed.start());
        closed.stop();
        const Run refused = tool({u"--port"_qs, port, u"ping"_qs});
        QCOMPARE(refused.exitCode, 1);
        QVERIFY(refused.err.startsWith(u"Cannot reach Tally on port "_qs + port));
        QCOMPARE(tool({u"ping"_qs}).exitCode, 2);
    }

    // Usage errors are one line naming what is wrong; -h and -v answer as in the other programs.
    void usage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said"); // the start of standard output (0) or the error line (2)
        QTest::newRow("help") << QStringList{u"-h"_qs} << 0 << u"Usage: corvane-tally --port N ping"_qs;
        QTest::newRow("version") << QStringList{u"--version"_qs} << 0 << u"corvane-tally "_qs;
        QTest::newRow("neither port nor file")
            << QStringList{u"ping"_qs} << 2
            << u"corvane-tally: Name either --port or --file. See --help.\n"_qs;
        // Nothing here listens on 9000: the date has to be refused as a usage error, with exit
        // code 2, and not end as a failed connection with 1.
        QTest::newRow("date as the other program writes it")
            << QStringList{u"--port"_qs, u"9000"_qs, u"count"_qs, u"--from"_qs, u"20240101"_qs} << 2
            << u"corvane-tally: --from takes a date as yyyy-MM-dd. See --help.\n"_qs;
        QTest::newRow("unknown option")
            << QStringList{u"--bogus"_qs} << 2 << u"corvane-tally: Unknown option 'bogus'. See --help.\n"_qs;
    }
    void usage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        const Run run = tool(arguments);
        QCOMPARE(run.exitCode, exitCode);
        // Help and version text go on after the expected start, so only the prefix is compared; a
        // usage error must match the whole of standard error, including its line break.
        if (exitCode == 0)
            QVERIFY2(run.out.startsWith(said), qPrintable(run.out));
        else
            QCOMPARE(run.err, said);
    }
};

QTEST_GUILESS_MAIN(CorvaneTallyTest)
#include "corvane_tally_test.moc"
