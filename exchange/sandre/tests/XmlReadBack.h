#pragma once

// An exchange document read back with libxml2, as another program would
// read it: without network access, without loading a DTD, without
// substituting entities. Its elements are found by XPath, the document's
// namespace bound to the prefix "s".

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace quendal::sandretest {

class XmlReadBack {
public:
    explicit XmlReadBack(const QByteArray& bytes);
    ~XmlReadBack();
    XmlReadBack(const XmlReadBack&) = delete;
    XmlReadBack& operator=(const XmlReadBack&) = delete;

    bool wellFormed() const { return m_doc != nullptr; }
    // libxml2's message when it is not.
    const QString& error() const { return m_error; }
    QString rootName() const;
    QString rootNamespace() const;
    // The root's xsi:schemaLocation, its blanks and line breaks made one blank.
    QString schemaLocation() const;
    // The texts of the nodes an XPath expression selects ("s:" is the
    // document's namespace).
    QStringList values(const QString& xpath) const;
    int count(const QString& xpath) const;

private:
    void* m_doc = nullptr;
    QString m_error;
};

} // namespace quendal::sandretest
