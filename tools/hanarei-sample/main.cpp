// hanarei-sample: writes a generated racing day into the folders of the two data-component
// stand-ins, so that Hanarei runs end to end without a real data service.
#include "tools/hanarei-sample/ClassSampleDay.h"
#include "tools/hanarei-sample/ClassSampleWriter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLocale>
#include <algorithm>
#include <cstdio>
#include <exception>

namespace {

// Returns the exit code, so that main can report and leave in one statement.
int Fail(const QString &message) {
    std::fprintf(stderr, "hanarei-sample: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("hanarei-sample"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a sample racing day for the JV-Link and NV-Link stand-ins."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("date"), QStringLiteral("The racing day."), QStringLiteral("yyyymmdd")});
    parser.addOption({QStringLiteral("time"), QStringLiteral("Races posted before it have results (default 12:00)."), QStringLiteral("HH:mm"), QStringLiteral("12:00")});
    parser.addOption({QStringLiteral("jvlink"), QStringLiteral("Folder of the JV-Link stand-in."), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("nvlink"), QStringLiteral("Folder of the NV-Link stand-in."), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("meetings"), QStringLiteral("JRA meetings, 1-10 (default 3); a larger day for benchmarks."), QStringLiteral("N"), QStringLiteral("3")});
    parser.addOption({QStringLiteral("nar-meetings"), QStringLiteral("Local meetings, 1-14, the last one ban'ei (default 3)."), QStringLiteral("N"), QStringLiteral("3")});
    parser.addOption({QStringLiteral("print-last-post"), QStringLiteral("Prints the post time (HH:mm) of the day's last race that both services still have: the earlier of their last races.")});
    // Handles --help and unknown options itself by ending the program, so the code below sees only
    // well-formed options.
    parser.process(app);

    // The C locale keeps parsing independent of the user's settings. A missing --date arrives as
    // an empty string, becomes an invalid date and is caught by the check below.
    const QLocale c = QLocale::c();
    TSampleOptions options;
    options.date = c.toDate(parser.value(QStringLiteral("date")), QStringLiteral("yyyyMMdd"));
    options.time = c.toTime(parser.value(QStringLiteral("time")), QStringLiteral("HH:mm"));
    bool okJra = false, okNar = false;
    options.jraMeetings = parser.value(QStringLiteral("meetings")).toInt(&okJra);
    options.narMeetings = parser.value(QStringLiteral("nar-meetings")).toInt(&okNar);
    if (!options.date.isValid())
        return Fail(QStringLiteral("--date yyyymmdd is required"));
    if (!options.time.isValid())
        return Fail(QStringLiteral("--time must be HH:mm"));
    if (!okJra || !okNar)
        return Fail(QStringLiteral("--meetings and --nar-meetings take a number"));
    const QString jv = parser.value(QStringLiteral("jvlink"));
    const QString nv = parser.value(QStringLiteral("nvlink"));
    // One folder is enough; the data of the other service is then simply not written.
    if (jv.isEmpty() && nv.isEmpty())
        return Fail(QStringLiteral("give --jvlink DIR and/or --nvlink DIR"));
    try {
        // The writer keeps a reference to the day, so the day must be created first and outlive
        // it.
        const TSampleDay day(options);
        const TSampleWriter writer(day);
        // The two folders are written one after the other. If the second fails, the files of the
        // first stay in place and the program still ends with 2.
        if (!jv.isEmpty())
            TSampleWriter::Write(jv, writer.JVFiles());
        if (!nv.isEmpty())
            TSampleWriter::Write(nv, writer.NVFiles());
        // Comes after the writing, so a script that reads the time from standard output gets it
        // only when the files are there. With last races at 16:30 and 20:50 it prints 16:30. Both
        // services count here, even if only one folder was given.
        if (parser.isSet(QStringLiteral("print-last-post"))) {
            const QTime last = std::min(day.LastPost(false), day.LastPost(true));
            std::printf("%s\n", qPrintable(last.toString(QStringLiteral("HH:mm"))));
        }
    } catch (const std::exception &e) {
        // The exception text is in the local 8-bit encoding, and Fail prints it in the same one,
        // so file names with Japanese characters survive.
        return Fail(QString::fromLocal8Bit(e.what()));
    }
    return 0;
}
