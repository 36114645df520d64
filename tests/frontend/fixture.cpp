// fixture.cpp - the shared test fixture.
#include "fixture.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTest>
#include <cstdint>

namespace fixture {

// The macro has to be a string literal, because it is joined to "/" when compiled; name is then
// relative to that directory.
QString testData(const QString& name) { return QStringLiteral(RVZ99_TEST_DATA "/") + name; }
QString installed(const QString& name) { return QStringLiteral(RVZ99_INSTALLED_DATA "/") + name; }

WorkingFolder::WorkingFolder(const QString& table) : previous_(QDir::currentPath()) {
    QVERIFY2(dir_.isValid(), "no temporary folder");
    for (const char* name : {"olap.met", "rvz99.UDL", "help.html"})
        QVERIFY(QFile::copy(installed(QLatin1String(name)), dir_.filePath(QLatin1String(name))));
    // Whatever table is asked for, it is stored as vendas.csv. An empty name leaves the folder
    // without a table.
    if (!table.isEmpty()) QVERIFY(QFile::copy(testData(table), dir_.filePath(QStringLiteral("vendas.csv"))));
    QDir::setCurrent(dir_.path());
}

// Leaves the folder before dir_ is destroyed and removes it.
WorkingFolder::~WorkingFolder() { QDir::setCurrent(previous_); }

// A file that cannot be opened gives an empty list, just as an empty file does. "a\nb\n" splits
// into three pieces and the last, empty one is dropped; a carriage return stays in its line.
QStringList readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

Csv readCsv(const QString& path, QChar separator) {
    Csv csv;
    const QStringList lines = readLines(path);
    if (lines.isEmpty()) return csv;
    csv.header = lines.front().split(separator);
    for (qsizetype i = 1; i < lines.size(); ++i) csv.rows.push_back(lines[i].split(separator));
    return csv;
}

QStringList aggregate(const Csv& table, const QStringList& attributes, bool multiply) {
    const qsizetype measure = table.header.indexOf(QStringLiteral("Vendas"));
    // With no attributes every row has the same empty key and falls into one group.
    QMap<QStringList, std::uint32_t> groups;
    for (const QStringList& row : table.rows) {
        QStringList key;
        for (const QString& attribute : attributes) key << row[table.header.indexOf(attribute)];
        // Unsigned arithmetic wraps by definition where signed overflow would be undefined. -3 is
        // held as 4294967293, and adding 22 gives 19; the cast below turns the result back into a
        // signed number.
        const auto value = static_cast<std::uint32_t>(row[measure].toInt());
        auto found = groups.find(key);
        if (found == groups.end()) found = groups.insert(key, multiply ? 1u : 0u);
        *found = multiply ? *found * value : *found + value;
    }
    QStringList lines;
    for (auto group = groups.cbegin(); group != groups.cend(); ++group)
        lines << (group.key() + QStringList{QString::number(static_cast<std::int32_t>(group.value()))}).join(u',');
    // Map order is not line order: the key "a" comes before "a!", but "a!,1" sorts before "a,1".
    lines.sort();
    return lines;
}

}  // namespace fixture
