/*
 * Gives ten of the handlers that TForm1::bindEvents connects empty bodies, so their events do
 * nothing.
 */
#include "TForm1.h"

void TForm1::Timer1Timer() {}
void TForm1::Button2Click() {}
void TForm1::Button5Click() {}
void TForm1::Button6Click() {}
void TForm1::Button7Click() {}
void TForm1::Button8Click() {}
void TForm1::CheckBox1Click() {}
void TForm1::Timer2Timer() {}
void TForm1::CheckBox2Click() {}
void TForm1::Timer3Timer() {}
