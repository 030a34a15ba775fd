#pragma once

// The run of the program, cut where a test can step in: ShowPicture opens the window and
// presents the picture once; WaitForClose takes events one per pass until the quit event.
void ShowPicture();
void WaitForClose();
