#pragma once
// The installed presentation program's version: the number after the last non-digits of the classes root's
// "PowerPoint.Application\CurVer" default value (12 from "PowerPoint.Application.12"); -1 when the key or the value
// is missing or holds no number. Any thread.
int DsPresentationVersion();
