#pragma once

// What differs from one platform to the next, kept in this one place of the SDL layer.
// PrepareSdl gives SDL the settings it must have before it starts.
void PrepareSdl();
