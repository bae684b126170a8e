#pragma once

// A document read as a stream of elements, so that a file of any size is
// read in little memory: the reader says, for each element whose start tag
// is read, whether it wants it whole (the element and everything in it, as
// a small tree of Element handles), open (its start now, then each of its
// children as it decides for them, then its end) or not at all (nothing of
// it is kept). A whole element lives until the next event; an open one
// until its end has been handed out, and only its name, namespace and
// attributes may be read (its children come as their own events).
//
// A file is parsed on a thread of its own, a little ahead of the reader
// (a few dozen events), so that parsing and reading overlap.
//
// Reading is as safe as Document's: no network access, no external DTD or
// entity loaded, and a document that declares any entity is refused as
// soon as the declaration is met. Faults are the same XmlError, raised by
// next() when the parse reaches them: the events before the fault have
// been handed out already (read a file once to the end first when nothing
// may be done with a document that is not well formed).
//
// The same events can be had from a document already read (a Document's
// tree walked with the same choices), so that a reader has one way to read:
// a streamed element reads as the tree's (blanks between child elements,
// which no reader sees, are not kept).
//
//     ElementStream s = ElementStream::fromFile(path);
//     s.setChooser([](const ElementStream::Tag& tag) {
//         return tag.depth < 2 ? ElementStream::Take::Open : ElementStream::Take::Whole;
//     });
//     while (s.next())
//         if (s.event() == ElementStream::Event::Whole)
//             read(s.element());

#include "platform/xml/Document.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>

namespace quendal::xml {

class ElementStream {
public:
    enum class Take { Whole, Open, Skip };
    enum class Event { Start, Whole, End };

    // The start tag the chooser decides on: the element's depth (0 for the
    // root), its local name, its namespace (empty when none) and its parent
    // (an open element; null for the root).
    struct Tag {
        int depth = 0;
        QByteArrayView localName;
        QByteArrayView namespaceUri;
        Element parent;
    };
    // Called while the document is parsed, ahead of the events and, for a
    // file, on the parsing thread: it decides from the tag alone, touches
    // nothing the reader uses meanwhile, and must not throw. Set before the
    // first event. Without a chooser every element is taken whole.
    using Chooser = std::function<Take(const Tag& tag)>;

    // Streams a file (raises XmlError when it cannot be opened).
    static ElementStream fromFile(const QString& path);
    // Walks a document already read; the document must outlive the stream.
    static ElementStream over(const Document& document);

    ElementStream(ElementStream&&) noexcept;
    ElementStream& operator=(ElementStream&&) noexcept;
    ~ElementStream();

    void setChooser(Chooser chooser);

    // Moves to the next event; false at the end of the document. Raises
    // XmlError for a document refused or not well formed, a file that
    // cannot be read, a document without root.
    bool next();
    Event event() const;
    // The element of the event: the open element at its start and its end,
    // the whole element otherwise.
    Element element() const;
    int depth() const;

    // The file or the document's name, as given.
    const QString& fileName() const;

    struct State;

private:
    explicit ElementStream(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace quendal::xml
