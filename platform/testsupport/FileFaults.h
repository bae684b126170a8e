#pragma once

// Faults of the file system for tests, which run as the superuser: he reads
// and writes any file whatever its permissions, so a file made read-only
// proves nothing.

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace quendal::testsupport {

// A disk that fills up: for the life of the object, a write that takes a
// file of this process beyond `bytes` fails (EFBIG) as on a full disk,
// whoever the user.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_handler = std::signal(SIGXFSZ, SIG_IGN); // the failed write returns an error instead
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous{};
    void (*m_handler)(int) = SIG_DFL;
};

// The rights of an ordinary user ("nobody") for the life of the object when
// the process runs as the superuser; nothing changes otherwise. Files that
// the superuser made mode 0600 are then unreadable, as they are for an
// ordinary user who does not own them.
class OrdinaryUser {
public:
    static constexpr uid_t kNobody = 65534;
    OrdinaryUser()
    {
        if (geteuid() == 0)
            m_switched = seteuid(kNobody) == 0;
    }
    ~OrdinaryUser()
    {
        if (m_switched && seteuid(0) != 0)
            std::abort();
    }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;
    // Whether this process now lacks the superuser's rights.
    static bool restricted() { return geteuid() != 0; }

private:
    bool m_switched = false;
};

} // namespace quendal::testsupport
