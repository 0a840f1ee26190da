#pragma once

#include <QString>

// Outcome of handing one job or notice to the devices that should take it: how many
// took it and how many configured ones could not (closed port or link, failed write).
// Nothing sent and nothing failed means no device serves the job.
struct DeviceSendResult
{
    int sent = 0;
    int failed = 0;
    QString error; // the port's text for a failed write on an open port (the first one)
    bool ok() const { return failed == 0; }
    DeviceSendResult &operator+=(const DeviceSendResult &o)
    {
        sent += o.sent;
        failed += o.failed;
        if (error.isEmpty())
            error = o.error;
        return *this;
    }
};
