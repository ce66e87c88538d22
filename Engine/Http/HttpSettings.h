#pragma once

#include "CoreTypes.h"

// Transport settings of the HTTP module; a request takes the values in force when it starts.
struct FHttpSettings
{
    // Time to establish a connection, TLS included.
    double ConnectTimeoutSeconds = 30.0;
    // A transfer that moves no byte for this long fails; zero for no limit.
    double ActivityTimeoutSeconds = 30.0;
    // Limit for a whole request; zero for none.
    double TotalTimeoutSeconds = 0.0;
    // How long shut-down lets requests in flight finish before it cancels them.
    double ShutdownGraceSeconds = 5.0;
    // Connections at a time, to one host and in all; zero for no limit. Requests beyond
    // wait in the transport for a free connection. Read when the module starts.
    int32 MaxConnectionsPerHost = 16;
    int32 MaxTotalConnections = 256;
    // Requests inside libcurl at a time, whose per-request work grows with their number, and
    // to one host no more than its connections; the others wait in the order they were
    // started. Read when the module starts.
    int32 MaxActiveRequests = 32;
    // Upload buffer for large bodies; libcurl accepts 16 KiB to 2 MiB.
    int32 UploadBufferSize = 2 * 1024 * 1024;
    // Bytes of a response body that a request keeps; the rest is read and dropped, with a
    // warning. 1 MiB holds any status page or JSON answer whole and bounds the bodies that
    // the requests inside libcurl hold at once to MaxActiveRequests MiB. Zero keeps none.
    int32 MaxResponseBodySize = 1024 * 1024;
    // Redirects are not followed unless enabled; they stay on http and https.
    int32 MaxRedirects = 0;
};
