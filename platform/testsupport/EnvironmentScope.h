#pragma once

// An environment variable set, or removed, for a scope and put back after
// it (tests of what the environment chooses, such as the proxy). Header only.

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace quendal::testsupport {

class EnvironmentScope {
public:
    EnvironmentScope(const char* name, std::optional<QByteArray> value)
        : m_name(name), m_previous(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
    {
        value ? qputenv(name, *value) : qunsetenv(name);
    }
    ~EnvironmentScope() { m_wasSet ? qputenv(m_name, m_previous) : qunsetenv(m_name); }
    EnvironmentScope(const EnvironmentScope&) = delete;
    EnvironmentScope& operator=(const EnvironmentScope&) = delete;

private:
    const char* m_name;
    QByteArray m_previous;
    bool m_wasSet;
};

} // namespace quendal::testsupport
