#pragma once

// What differs from one platform to the next, kept in this one place of the SDL layer.
// PrepareSdl gives SDL the settings it must have before it starts.
void PrepareSdl();

// Shows the failure line, already printed on stdout, where that reaches no one: on Windows,
// a program started from Explorer or the Start menu has let its console go.
void ShowFailureWhereStdoutIsSeenByNoOne(const char* line);
