// data_link.cpp - reading the connection string and the data-link file.
#include "datasource/data_link.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace rvz99 {

// Finds the data-link file's name in a connection string and reads that file into a DataLink. The
// defaults are set first, then each setting line goes through takeSetting, which overwrites one
// field or returns an error text. The first error ends the reading; a setting given twice keeps
// its later value.
QString dataLinkFileOf(const QString& connectionString) {
    for (const QString& item : connectionString.split(u';', Qt::SkipEmptyParts)) {
        // Splitting at the first equals sign lets the value contain more of them: "FILE
        // NAME=./a=b.UDL" names ./a=b.UDL.
        const qsizetype equals = item.indexOf(u'=');
        if (equals < 0) continue;
        if (item.left(equals).trimmed().compare(u"FILE NAME", Qt::CaseInsensitive) == 0)
            return item.mid(equals + 1).trimmed();
    }
    return {};
}

namespace {

// One "key = value" line into link; an error text when the line is wrong.
QString takeSetting(const QString& key, const QString& value, const QString& folder, DataLink& link) {
    // Keys here must be in lower case, unlike those of the connection string.
    if (key == u"directory") {
        if (value.isEmpty()) return QStringLiteral("directory is empty");
        // An absolute value ignores folder; a relative one is joined to it and tidied, so
        // ../tables from /data/links becomes /data/tables.
        link.directory = QDir::cleanPath(QDir(folder).absoluteFilePath(value));
    } else if (key == u"extensions") {
        link.extensions = value.split(u' ', Qt::SkipEmptyParts);
        if (link.extensions.isEmpty()) return QStringLiteral("extensions is empty");
    } else if (key == u"separator") {
        // The caller trims the value, so a tab written as itself arrives empty and is refused;
        // hence the word for it.
        if (value == u"tab") link.separator = u'\t';
        else if (value.size() == 1) link.separator = value.front();
        else return QStringLiteral("separator must be one character or \"tab\"");
    } else {
        return QStringLiteral("unknown setting \"%1\"").arg(key);
    }
    return {};
}

}  // namespace

DataLinkRead readDataLink(const QString& path) {
    DataLinkRead read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        read.error = QStringLiteral("cannot open the data-link file %1: %2").arg(path, file.errorString());
        return read;
    }
    const QString folder = QFileInfo(path).absolutePath();
    read.link.directory = folder;
    read.link.extensions = {QStringLiteral("txt"), QStringLiteral("csv")};
    QTextStream in(&file);
    // Blank and comment lines are counted too, so the number in an error is the line's place in
    // the file.
    for (int number = 1; !in.atEnd(); ++number) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const qsizetype equals = line.indexOf(u'=');
        const QString problem = equals < 0
            ? QStringLiteral("not a \"key = value\" line")
            : takeSetting(line.left(equals).trimmed(), line.mid(equals + 1).trimmed(), folder, read.link);
        if (!problem.isEmpty()) {
            // link may be partly filled by now, so it is meaningful only when ok() holds.
            read.error = QStringLiteral("%1:%2: %3").arg(path).arg(number).arg(problem);
            return read;
        }
    }
    return read;
}

}  // namespace rvz99
