// data_link.h - the data-link file that the data-source control opens: which
// folder's text files are its tables and how their fields are separated.
// Format: frontend/README.md ("The data-link file").
#ifndef RVZ99_DATA_LINK_H
#define RVZ99_DATA_LINK_H

#include <QChar>
#include <QString>
#include <QStringList>

namespace rvz99 {

struct DataLink {
    QString directory;       // absolute path of the folder of the tables
    QStringList extensions;  // endings of the file names that are tables
    QChar separator = u',';
};

struct DataLinkRead {
    DataLink link;
    QString error;  // empty when the file was read
    bool ok() const { return error.isEmpty(); }
};

// The file named by "FILE NAME=..." in a connection string of "key=value"
// items separated by semicolons (keys in any case); empty when there is none.
QString dataLinkFileOf(const QString& connectionString);

// Reads a data-link file; a relative directory is taken from the file's folder.
DataLinkRead readDataLink(const QString& path);

}  // namespace rvz99

#endif
