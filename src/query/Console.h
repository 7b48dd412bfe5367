#pragma once

// The programs write UTF-8. A terminal on Linux expects it anyway; a Windows
// console shows it right only once told so. One file per system.
void WriteUtf8ToTheConsole();
