#include "platform/xml/ElementStream.h"

#include "platform/xml/ParseGuards.h"

#include <QFile>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace quendal::xml {

namespace {

QByteArrayView view(const xmlChar* s)
{
    return s ? QByteArrayView(reinterpret_cast<const char*>(s), qsizetype(std::strlen(reinterpret_cast<const char*>(s))))
             : QByteArrayView();
}

ElementStream::Tag tagOf(xmlNode* node, int depth, xmlNode* parent)
{
    return {depth, view(node->name), node->ns ? view(node->ns->href) : QByteArrayView(), Element(parent)};
}

// Bytes read from the file at a time.
constexpr qint64 kChunk = 64 * 1024;

} // namespace

struct ElementStream::State {
    virtual ~State() = default;
    virtual bool next() = 0;

    Take choose(const Tag& tag) const { return chooser ? chooser(tag) : Take::Whole; }

    Chooser chooser;
    QString fileName;
    Event event = Event::Whole;
    Element element;
    int depth = 0;
};

namespace {

// ----------------------------------------------------------- a document's tree

class TreeWalk final : public ElementStream::State {
public:
    explicit TreeWalk(const Document& document)
        : m_root(document.root())
    {
        fileName = document.fileName();
    }

    bool next() override
    {
        for (;;) {
            if (!m_started) {
                m_started = true;
                if (m_root && take(m_root.handle(), 0, nullptr))
                    return true;
                continue;
            }
            if (m_open.empty())
                return false;
            Frame& frame = m_open.back();
            if (!frame.next) {
                event = ElementStream::Event::End;
                element = Element(frame.node);
                depth = frame.depth;
                m_open.pop_back();
                return true;
            }
            xmlNode* child = frame.next.handle();
            frame.next = frame.next.nextSibling();
            if (take(child, frame.depth + 1, frame.node))
                return true;
        }
    }

private:
    struct Frame {
        xmlNode* node;
        int depth;
        Element next;
    };

    bool take(xmlNode* node, int level, xmlNode* parent)
    {
        switch (choose(tagOf(node, level, parent))) {
        case ElementStream::Take::Skip:
            return false;
        case ElementStream::Take::Whole:
            event = ElementStream::Event::Whole;
            break;
        case ElementStream::Take::Open:
            event = ElementStream::Event::Start;
            m_open.push_back({node, level, Element(node).firstChild()});
            break;
        }
        element = Element(node);
        depth = level;
        return true;
    }

    Element m_root;
    bool m_started = false;
    std::vector<Frame> m_open;
};

// ------------------------------------------------------------- a file streamed

class FileStream final : public ElementStream::State {
public:
    explicit FileStream(const QString& path)
        : m_file(path)
    {
        fileName = path;
        detail::initialiseParser();
        if (!m_file.open(QIODevice::ReadOnly))
            throw XmlError(
                QStringLiteral("Le fichier « %1 » ne peut pas être ouvert (%2)").arg(path, m_file.errorString()));
        m_refusal.owner = this;
    }

    ~FileStream() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_parser.joinable())
            m_parser.join();
        // The parsing thread is gone: what it built is freed here, the
        // elements handed out first, the rest with the document.
        if (m_done)
            m_released.push_back(m_done);
        freeNodes(m_released);
        if (m_ctxt) {
            if (m_ctxt->myDoc)
                xmlFreeDoc(m_ctxt->myDoc);
            m_ctxt->myDoc = nullptr;
            xmlFreeParserCtxt(m_ctxt);
        }
    }

    bool next() override
    {
        std::unique_lock lock(m_mutex);
        if (!m_parser.joinable())
            m_parser = std::thread([this] { parse(); });
        if (m_done) {
            m_released.push_back(m_done);
            m_done = nullptr;
        }
        // The parse, held back, goes on once the events ahead are down to
        // half: it is woken once for many events, not for each one.
        if (m_parseHeld && m_ready.size() <= kResume)
            m_wake.notify_all();
        m_wake.wait(lock, [this] { return !m_ready.empty() || m_ended; });
        if (m_ready.empty()) {
            if (m_failure)
                std::rethrow_exception(m_failure);
            return false;
        }
        const Pending p = m_ready.front();
        m_ready.pop_front();
        event = p.event;
        element = Element(p.node);
        depth = p.depth;
        if (p.event != ElementStream::Event::Start)
            m_done = p.node;
        return true;
    }

private:
    struct Pending {
        ElementStream::Event event;
        xmlNode* node;
        int depth;
    };

    // Events parsed ahead of the reader, at most, before the parse waits.
    static constexpr size_t kAhead = 32;
    // Events ahead below which a held parse goes on.
    static constexpr size_t kResume = kAhead / 2;

    static FileStream* of(void* ctx)
    {
        auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
        return static_cast<FileStream*>(static_cast<detail::Refusal*>(ctxt->_private)->owner);
    }

    static void freeNodes(std::vector<xmlNode*>& nodes)
    {
        for (xmlNode* node : nodes) {
            xmlUnlinkNode(node);
            xmlFreeNode(node);
        }
        nodes.clear();
    }

    // The parsing thread: the file read and parsed a chunk at a time while
    // the reader reads the events; once kAhead events wait, the parse waits
    // until the reader has taken half of them;
    // the elements the reader is done with are freed here, where the parser
    // builds the tree they hang from. A fault ends the events (those of its
    // chunk are not handed out) and is raised by next().
    void parse() noexcept
    {
        try {
            for (;;) {
                std::vector<xmlNode*> released;
                {
                    std::unique_lock lock(m_mutex);
                    if (m_ready.size() >= kAhead) {
                        m_parseHeld = true;
                        m_wake.wait(lock, [this] { return m_stop || m_ready.size() <= kResume; });
                        m_parseHeld = false;
                    }
                    if (m_stop)
                        return;
                    released.swap(m_released);
                }
                freeNodes(released);
                const bool last = parseChunk();
                {
                    std::lock_guard lock(m_mutex);
                    for (const Pending& p : m_parsed)
                        m_ready.push_back(p);
                    m_ended = last;
                }
                m_parsed.clear();
                m_wake.notify_all();
                if (last)
                    return;
            }
        } catch (...) {
            {
                std::lock_guard lock(m_mutex);
                m_failure = std::current_exception();
                m_ended = true;
            }
            m_wake.notify_all();
        }
    }

    // Parses the next chunk of the file; true once the whole file is read.
    bool parseChunk()
    {
        // One buffer for every chunk: no large allocation while the parse
        // frees the elements read.
        if (m_buffer.isEmpty())
            m_buffer.resize(kChunk);
        const qint64 read = m_file.read(m_buffer.data(), kChunk);
        if (read < 0 || m_file.error() != QFileDevice::NoError)
            throw XmlError(
                QStringLiteral("Le fichier « %1 » ne peut pas être lu (%2)").arg(fileName, m_file.errorString()));
        const char* chunk = m_buffer.constData();
        int size = int(read);
        const bool last = size == 0;
        if (!m_ctxt) {
            // The first bytes tell the encoding.
            const int head = std::min(size, 4);
            xmlSAXHandler sax;
            xmlSAXVersion(&sax, 2);
            sax.startElementNs = startElement;
            sax.endElementNs = endElement;
            sax.characters = characters;
            sax.ignorableWhitespace = characters;
            sax.cdataBlock = cdata;
            sax.comment = comment;
            sax.processingInstruction = instruction;
            sax.reference = reference;
            const QByteArray url = QFile::encodeName(fileName);
            m_ctxt = xmlCreatePushParserCtxt(&sax, nullptr, chunk, head, url.constData());
            if (!m_ctxt)
                throw std::bad_alloc();
            xmlCtxtUseOptions(m_ctxt, detail::parseOptions(Entities::Refused));
            detail::guardParser(m_ctxt, m_refusal);
            chunk += head;
            size -= head;
        }
        xmlParseChunk(m_ctxt, chunk, size, last ? 1 : 0);
        if (m_chooserFailure)
            std::rethrow_exception(std::exchange(m_chooserFailure, nullptr));
        detail::raiseRefusedEntity(m_refusal);
        if (!m_ctxt->wellFormed || !m_ctxt->nsWellFormed)
            detail::raiseMalformed(m_ctxt, m_refusal);
        if (last && !m_rootSeen)
            throw XmlError(QStringLiteral("le document n'a pas d'élément racine"));
        return last;
    }

    // --- the parser's callbacks: an element is built only when it is
    // taken, open or whole; nothing of a skipped element is kept.

    static void startElement(void* ctx, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                             int namespaces, const xmlChar** declared, int attributes, int defaulted,
                             const xmlChar** values)
    {
        FileStream* s = of(ctx);
        const int level = s->m_level++;
        if (s->m_skipFrom >= 0)
            return;
        if (s->m_wholeFrom >= 0) {
            xmlSAX2StartElementNs(ctx, localName, prefix, uri, namespaces, declared, attributes, defaulted, values);
            return;
        }
        if (level == 0)
            s->m_rootSeen = true;
        ElementStream::Take take = ElementStream::Take::Skip;
        try {
            const ElementStream::Tag tag{level, view(localName), view(uri),
                                         Element(s->m_open.empty() ? nullptr : s->m_open.back())};
            take = s->choose(tag);
        } catch (...) {
            s->m_chooserFailure = std::current_exception();
            xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
        }
        if (take == ElementStream::Take::Skip) {
            s->m_skipFrom = level;
            return;
        }
        xmlSAX2StartElementNs(ctx, localName, prefix, uri, namespaces, declared, attributes, defaulted, values);
        xmlNode* node = static_cast<xmlParserCtxtPtr>(ctx)->node;
        if (take == ElementStream::Take::Whole) {
            s->m_wholeFrom = level;
            s->m_whole = node;
        } else {
            s->m_open.push_back(node);
            s->m_parsed.push_back({ElementStream::Event::Start, node, level});
        }
    }

    static void endElement(void* ctx, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri)
    {
        FileStream* s = of(ctx);
        const int level = --s->m_level;
        if (s->m_skipFrom >= 0) {
            if (level == s->m_skipFrom)
                s->m_skipFrom = -1;
            return;
        }
        xmlSAX2EndElementNs(ctx, localName, prefix, uri);
        if (s->m_wholeFrom >= 0) {
            if (level == s->m_wholeFrom) {
                s->m_wholeFrom = -1;
                s->m_parsed.push_back({ElementStream::Event::Whole, s->m_whole, level});
            }
            return;
        }
        xmlNode* node = s->m_open.back();
        s->m_open.pop_back();
        s->m_parsed.push_back({ElementStream::Event::End, node, level});
    }

    // Texts, comments and instructions are kept inside whole elements only;
    // blanks that follow a child element (the indentation of element
    // content) are not kept either: the text of an element holding elements
    // is nothing to its reader.
    static bool keeps(void* ctx) { return of(ctx)->m_wholeFrom >= 0; }
    static void characters(void* ctx, const xmlChar* text, int length)
    {
        if (!keeps(ctx))
            return;
        const xmlNode* parent = static_cast<xmlParserCtxtPtr>(ctx)->node;
        if (parent && parent->last && parent->last->type == XML_ELEMENT_NODE && blank(text, length))
            return;
        xmlSAX2Characters(ctx, text, length);
    }
    static bool blank(const xmlChar* text, int length)
    {
        for (const xmlChar* end = text + length; text != end; ++text)
            if (*text > ' ' || (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r'))
                return false;
        return true;
    }
    static void cdata(void* ctx, const xmlChar* text, int length)
    {
        if (keeps(ctx))
            xmlSAX2CDataBlock(ctx, text, length);
    }
    static void comment(void* ctx, const xmlChar* text)
    {
        if (keeps(ctx))
            xmlSAX2Comment(ctx, text);
    }
    static void instruction(void* ctx, const xmlChar* target, const xmlChar* data)
    {
        if (keeps(ctx))
            xmlSAX2ProcessingInstruction(ctx, target, data);
    }
    static void reference(void* ctx, const xmlChar* name)
    {
        if (keeps(ctx))
            xmlSAX2Reference(ctx, name);
    }

    // The parsing thread's.
    QFile m_file;
    QByteArray m_buffer;
    xmlParserCtxtPtr m_ctxt = nullptr;
    detail::Refusal m_refusal;
    std::exception_ptr m_chooserFailure;
    bool m_rootSeen = false;
    int m_level = 0;       // depth of the next start tag
    int m_skipFrom = -1;   // depth of the skipped element being read
    int m_wholeFrom = -1;  // depth of the whole element being built
    xmlNode* m_whole = nullptr;
    std::vector<xmlNode*> m_open;
    std::vector<Pending> m_parsed; // the events of the chunk being parsed

    // Shared, under the mutex.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Pending> m_ready;       // parsed, not yet handed out
    std::vector<xmlNode*> m_released;  // handed out and done with, to free
    std::exception_ptr m_failure;
    bool m_ended = false;
    bool m_stop = false;
    bool m_parseHeld = false;          // the parse waits for the reader
    std::thread m_parser;

    // The reader's: the element handed out last.
    xmlNode* m_done = nullptr;
};

} // namespace

ElementStream::ElementStream(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}

ElementStream::ElementStream(ElementStream&&) noexcept = default;
ElementStream& ElementStream::operator=(ElementStream&&) noexcept = default;
ElementStream::~ElementStream() = default;

ElementStream ElementStream::fromFile(const QString& path)
{
    return ElementStream(std::make_unique<FileStream>(path));
}

ElementStream ElementStream::over(const Document& document)
{
    return ElementStream(std::make_unique<TreeWalk>(document));
}

void ElementStream::setChooser(Chooser chooser)
{
    m_state->chooser = std::move(chooser);
}

bool ElementStream::next()
{
    return m_state->next();
}

ElementStream::Event ElementStream::event() const
{
    return m_state->event;
}

Element ElementStream::element() const
{
    return m_state->element;
}

int ElementStream::depth() const
{
    return m_state->depth;
}

const QString& ElementStream::fileName() const
{
    return m_state->fileName;
}

} // namespace quendal::xml
