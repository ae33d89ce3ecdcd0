/*
 * Each call compares with the remembered state and records the change, so an immediate repeat
 * returns false.
 */
#include "status/CWaitState.h"

bool CWaitState::SetText(const QString& text)
{
    if (text == m_lastText)
        return false;
    m_lastText = text;
    return true;
}

bool CWaitState::TakeCancelReport()
{
    if (!m_cancelled || m_cancelReported)
        return false;
    m_cancelReported = true;
    return true;
}
