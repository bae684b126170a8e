#pragma once

// Inside the XML layer: what libxml2 may load by itself while a schema is
// compiled or applied, or a stylesheet run. libxml2 reads the includes and
// imports of a schema through its process-wide loader of external
// resources; while a LocalLoaderScope lives, that loader reads local files
// inside one folder only, and nothing at all when the folder is empty.
// Nothing ever comes from the network.

#include <QString>

namespace quendal::xml::detail {

class LocalLoaderScope {
public:
    explicit LocalLoaderScope(const QString& folder);
    ~LocalLoaderScope();
    LocalLoaderScope(const LocalLoaderScope&) = delete;
    LocalLoaderScope& operator=(const LocalLoaderScope&) = delete;

private:
    void* m_previousLoader;
    QString m_previousFolder;
};

// The local file an address names ("/path", "file:///path"), or an empty
// text for any other address.
QString localFile(const char* address);

// Whether `path` is an existing file inside `folder` (links resolved).
bool isInside(const QString& path, const QString& folder);

} // namespace quendal::xml::detail
