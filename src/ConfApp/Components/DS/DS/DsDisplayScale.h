#pragma once
// The size of one screen pixel in the page unit of the documents (twentieths of a millimetre), across and down;
// 1.0 for a ratio that is not positive. A screen that reports no physical size counts as 320 x 240 mm.
void DsGetDisplayScale(double* aHorizontal, double* aVertical);
