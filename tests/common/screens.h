// SPDX-License-Identifier: MIT
// The program's fixed texts as every test suite expects them, written out once:
// the title screen, the dialogue's prompts and the closing, with LF line ends as
// the program writes them (a terminal shows them with CR LF).
#pragma once

#include <string>
#include <string_view>

#include "tarvo/version.h"

namespace tarvo::screens {

inline const std::string title_screen =
    "              ACEST PROGRAM CALCULEAZA EFEMERIDA, UNGHIUL DE FAZA,     \n"
    "       MAGNITUDINEA APARENTA SI DISTANTA GEOCENTRICA A PLANETELOR LA 0h TU\n"
    "\n"
    "             tarvo " TARVO_VERSION
    " - efemeride planetare dupa o teorie clasica\n"
    "\n"
    "\n"
    "                                   Apasati :\n"
    "                          <Enter> pentru continuare\n"
    "                              <Esc> pentru iesire\n";

// The same title under the precise theory, which it names.
inline const std::string precise_title_screen = [] {
  std::string screen = title_screen;
  const std::string_view classic = "o teorie clasica";
  screen.replace(screen.find(classic), classic.size(), "o teorie precisa");
  return screen;
}();

// The dialogue up to the cursor behind the year prompt.
inline const std::string dialogue_to_year =
    "\n"
    "                    CIND VA PLICTISITI APASATI O TASTA !          \n"
    "\n"
    "\n"
    "                              data de start : \n"
    "                                ANUL = ";

inline const std::string planet_prompt =
    "          INDICE PLANETA (1=Mercur,2=Venus,3=Marte,..,7=Neptun) = ";

// The whole dialogue as input without echo leaves it: the prompts run on.
inline const std::string dialogue = dialogue_to_year +
                                    "                                LUNA = "
                                    "                                ZIUA = "
                                    "\n" +
                                    planet_prompt;

inline const std::string closing = "\nREZULTATELE IN FISIERUL \"tarvo.dat\" \n";

// What is typed for a run: Enter at the title, then the four entries.
inline std::string typed_dialogue(int year, int month, int day, int planet) {
  std::string typed = "\n";
  for (int entry : {year, month, day, planet}) typed.append(std::to_string(entry)).append("\n");
  return typed;
}

// The text as a terminal shows it: each LF turned into CR LF.
inline std::string as_terminal_shows(std::string_view text) {
  std::string shown;
  for (char c : text) {
    if (c == '\n') shown += '\r';
    shown += c;
  }
  return shown;
}

}  // namespace tarvo::screens
