// Gives the Clipboard class its Surfaces and Sounds, and the clipboard its CF_BITMAP handles.
#pragma once

void InstallClipboardObjects();
