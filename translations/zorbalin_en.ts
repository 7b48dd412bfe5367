<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="pl">
<context>
    <name>Administration</name>
    <message>
        <source>Brak dostępu - Złe hasło.</source>
        <translation>Access denied: wrong password.</translation>
    </message>
    <message>
        <source>Zalogowany</source>
        <translation>Logged in</translation>
    </message>
    <message>
        <source>Podaj komende!</source>
        <translation>Type a command!</translation>
    </message>
    <message>
        <source>Podaj liczbę</source>
        <translation>Enter a number</translation>
    </message>
    <message>
        <source>niezalogowany</source>
        <translation>not logged in</translation>
    </message>
</context>
<context>
    <name>BanListing</name>
    <message>
        <source>Serwer nie odpowiedział na sv listban.</source>
        <translation>The server did not answer sv listban.</translation>
    </message>
    <message>
        <source>Nie udało się odczytać listy banów.</source>
        <translation>The ban list could not be read.</translation>
    </message>
    <message>
        <source>„%1” nie jest jednym adresem IPv4.</source>
        <translation>“%1” is not one IPv4 address.</translation>
    </message>
    <message>
        <source>Adres %1 stoi w wierszu listy banów, którego nie odczytano.</source>
        <translation>Address %1 is on a line of the ban list that could not be read.</translation>
    </message>
    <message>
        <source>Adresu %1 nie ma na liście banów.</source>
        <translation>Address %1 is not on the ban list.</translation>
    </message>
    <message>
        <source>Adres %1 jest na liście banów więcej niż raz.</source>
        <translation>Address %1 is on the ban list more than once.</translation>
    </message>
    <message>
        <source>Numer %1 jest na liście banów więcej niż raz.</source>
        <translation>Number %1 is on the ban list more than once.</translation>
    </message>
</context>
<context>
    <name>Help</name>
    <message>
        <source>Program wyświetla liste graczy na wybranym serwerze IGI 2. </source>
        <translation>Shows the players on the chosen IGI 2 server. </translation>
    </message>
    <message>
        <source>Jeżeli jesteś administratorem serwera możesz wprowadzić rcon, bedziesz mógł z poziomu programu zarządzać serwerem jak również do listy graczy będą dodane ich adresy ip.</source>
        <translation>If you are the server&apos;s admin, enter the rcon password: you can then administer the server from here, and the player lists show each player&apos;s IP address.</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Wybierz serwer</source>
        <translation>Choose a server</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Pauza</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Dodaj do listy</source>
        <translation>Add to list</translation>
    </message>
    <message>
        <source>Nazwa</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Adres</source>
        <translation>Host</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Usuń z listy</source>
        <translation>Remove from list</translation>
    </message>
    <message>
        <source>Zaloguj</source>
        <translation>Log in</translation>
    </message>
    <message>
        <source>Wprowadz rcon (opcjonalnie)</source>
        <translation>Rcon password (optional)</translation>
    </message>
    <message>
        <source>Wyślij komende</source>
        <translation>Send command</translation>
    </message>
    <message>
        <source>Wyczyść</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Kopiuj do schowka</source>
        <translation>Copy to clipboard</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Powtarzaj powyższe komendy</source>
        <translation>Repeat the commands above</translation>
    </message>
    <message>
        <source>Co</source>
        <translation>At</translation>
    </message>
    <message>
        <source>Sekund</source>
        <translation>s intervals</translation>
    </message>
    <message>
        <source>Witaj nowych graczy</source>
        <translation>Greet joining players</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Wyrzuć gracza…</source>
        <translation>Kick player…</translation>
    </message>
    <message>
        <source>Zbanuj gracza…</source>
        <translation>Ban player…</translation>
    </message>
    <message>
        <source>Historia gracza…</source>
        <translation>Player history…</translation>
    </message>
    <message>
        <source>Wyrzuć gracza %1…</source>
        <translation>Kick %1…</translation>
    </message>
    <message>
        <source>Zbanuj gracza %1…</source>
        <translation>Ban %1…</translation>
    </message>
    <message>
        <source>Historia gracza %1…</source>
        <translation>History of %1…</translation>
    </message>
</context>
<context>
    <name>Moderation</name>
    <message>
        <source>Serwer nie podał swojego stanu; nic nie wysłano.</source>
        <translation>The server did not give its status; nothing was sent.</translation>
    </message>
    <message>
        <source>Nie udało się odczytać stanu serwera; nic nie wysłano.</source>
        <translation>The server&apos;s status could not be read; nothing was sent.</translation>
    </message>
    <message>
        <source>Gracz %1 nie ma już numeru %2; nic nie wysłano.</source>
        <translation>Player %1 no longer has number %2; nothing was sent.</translation>
    </message>
    <message>
        <source>Niezalogowany; nic nie wysłano.</source>
        <translation>Not logged in; nothing was sent.</translation>
    </message>
    <message>
        <source>Adres gracza %1 nie jest znany: nie sprawdzono, czy ban jest na liście banów.</source>
        <translation>The address of player %1 is not known: whether the ban is on the ban list was not checked.</translation>
    </message>
    <message>
        <source>Nie udało się odczytać listy banów: ban gracza %1 niepotwierdzony.</source>
        <translation>The ban list could not be read: the ban of player %1 is unconfirmed.</translation>
    </message>
    <message>
        <source>Adresu %1 nie ma na liście banów: ban gracza %2 niepotwierdzony.</source>
        <translation>Address %1 is not on the ban list: the ban of player %2 is unconfirmed.</translation>
    </message>
    <message>
        <source>Adres %1 jest na liście banów.</source>
        <translation>Address %1 is on the ban list.</translation>
    </message>
    <message>
        <source>Lista banów zmieniła się: pod numerem %1 nie ma już adresu %2; nic nie wysłano.</source>
        <translation>The ban list has changed: number %1 no longer holds address %2; nothing was sent.</translation>
    </message>
    <message>
        <source>Nie udało się odczytać listy banów po sv unban %1.</source>
        <translation>The ban list could not be read after sv unban %1.</translation>
    </message>
    <message>
        <source>Po sv unban %1 adres %2 nadal jest na liście banów.</source>
        <translation>After sv unban %1, address %2 is still on the ban list.</translation>
    </message>
    <message>
        <source>Adres %1 zdjęty z listy banów.</source>
        <translation>Address %1 taken off the ban list.</translation>
    </message>
    <message>
        <source>Ban gracza %1 (%2) wygasł, ale go nie zdjęto: %3</source>
        <translation>The ban of player %1 (%2) has expired but was not lifted: %3</translation>
    </message>
    <message>
        <source>po sv unban %1 nie udało się odczytać listy banów.</source>
        <translation>after sv unban %1 the ban list could not be read.</translation>
    </message>
    <message>
        <source>po sv unban %1 adres nadal jest na liście banów.</source>
        <translation>after sv unban %1 the address is still on the ban list.</translation>
    </message>
    <message>
        <source>Ban gracza %1 (%2) wygasł i został zdjęty.</source>
        <translation>The ban of player %1 (%2) has expired and was lifted.</translation>
    </message>
    <message>
        <source>Nie udało się zdjąć wygasłych banów: %1</source>
        <translation>Expired bans could not be lifted: %1</translation>
    </message>
    <message>
        <source>na stałe</source>
        <translation>permanent</translation>
    </message>
    <message>
        <source>1 godzina</source>
        <translation>1 hour</translation>
    </message>
    <message>
        <source>1 dzień</source>
        <translation>1 day</translation>
    </message>
    <message>
        <source>7 dni</source>
        <translation>7 days</translation>
    </message>
    <message>
        <source>30 dni</source>
        <translation>30 days</translation>
    </message>
    <message>
        <source>Zbanuj gracza</source>
        <translation>Ban player</translation>
    </message>
    <message>
        <source>Wyrzuć gracza</source>
        <translation>Kick player</translation>
    </message>
    <message>
        <source>Nick:</source>
        <translation>Nick:</translation>
    </message>
    <message>
        <source>Numer:</source>
        <translation>Number:</translation>
    </message>
    <message>
        <source>Drużyna:</source>
        <translation>Team:</translation>
    </message>
    <message>
        <source>Adres:</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>Powód (opcjonalnie):</source>
        <translation>Reason (optional):</translation>
    </message>
    <message>
        <source>Na jak długo:</source>
        <translation>For how long:</translation>
    </message>
    <message>
        <source>Zbanuj</source>
        <translation>Ban</translation>
    </message>
    <message>
        <source>Wyrzuć</source>
        <translation>Kick</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>sv unban %1 zdjął ban %2, nie %3: lista banów zmieniła się w międzyczasie. Zostanie zbanowany ponownie, gdy jego adres wróci na serwer.</source>
        <translation>sv unban %1 lifted the ban of %2, not of %3: the ban list changed meanwhile. He will be banned again when his address is back on the server.</translation>
    </message>
    <message>
        <source>Po sv unban %1 z listy banów zniknął też ban %2, nie tylko %3: lista banów zmieniła się w międzyczasie; sprawdź go.</source>
        <translation>After sv unban %1 the ban of %2 left the ban list too, not only that of %3: the ban list changed meanwhile; check it.</translation>
    </message>
    <message>
        <source>Lista banów zmieniała się między dwoma odczytami; adres %1 nie został odbanowany, nic nie wysłano.</source>
        <translation>The ban list changed between two readings; address %1 was not unbanned, nothing was sent.</translation>
    </message>
    <message>
        <source>Lista banów zmieniała się między dwoma odczytami; ban gracza %1 (%2) poczeka.</source>
        <translation>The ban list changed between two readings; the ban of player %1 (%2) waits.</translation>
    </message>
    <message>
        <source>sv unban %1 zdjął cudzy ban, a adres nadal jest na liście banów.</source>
        <translation>sv unban %1 lifted someone else&apos;s ban, and the address is still on the ban list.</translation>
    </message>
    <message>
        <source>Ban gracza %1 (%2) wygasł tylko według zegara komputera, który od nałożenia bana przestawiono do przodu o %3 h; nie zdjęto go. Zdejmij go ręcznie na karcie Bany, jeśli jego czas naprawdę minął.</source>
        <translation>The ban of player %1 (%2) is up only by the computer&apos;s clock, which was set %3 h forward since the ban was made; it was not lifted. Lift it by hand on the Bans tab if its time is really up.</translation>
    </message>
    <message>
        <source>Ban gracza %1 (%2) przeniesiony z innego serwera skończył się tam, ale tu go nie zdjęto: %3</source>
        <translation>The ban of player %1 (%2) carried from another server ended there, but it was not lifted here: %3</translation>
    </message>
    <message>
        <source>Ban gracza %1 (%2) przeniesiony z innego serwera skończył się tam i został zdjęty także tutaj.</source>
        <translation>The ban of player %1 (%2) carried from another server ended there and was lifted here too.</translation>
    </message>
</context>
<context>
    <name>PlayerColumn</name>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Nick</source>
        <translation>Nick</translation>
    </message>
    <message>
        <source>Zabójstwa</source>
        <translation>Kills</translation>
    </message>
    <message>
        <source>Zgony</source>
        <translation>Deaths</translation>
    </message>
    <message>
        <source>Ping</source>
        <translation>Ping</translation>
    </message>
    <message>
        <source>Team</source>
        <translation>Team</translation>
    </message>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
</context>
<context>
    <name>PlayerRegister</name>
    <message>
        <source>dysk jest pełny</source>
        <translation>the disk is full</translation>
    </message>
    <message>
        <source>brak prawa zapisu do pliku %1</source>
        <translation>no permission to write %1</translation>
    </message>
    <message>
        <source>nie można otworzyć pliku %1</source>
        <translation>cannot open %1</translation>
    </message>
    <message>
        <source>plik %1 jest zajęty przez inny program</source>
        <translation>%1 is locked by another program</translation>
    </message>
    <message>
        <source>błąd odczytu lub zapisu pliku %1</source>
        <translation>error reading or writing %1</translation>
    </message>
    <message>
        <source>plik %1 jest uszkodzony i nie udało się go przenieść</source>
        <translation>%1 is damaged and could not be moved aside</translation>
    </message>
    <message>
        <source>brak pamięci</source>
        <translation>out of memory</translation>
    </message>
    <message>
        <source>błąd bazy danych: %1</source>
        <translation>database error: %1</translation>
    </message>
    <message>
        <source>nie można utworzyć pliku %1 (błąd systemu %2)</source>
        <translation>cannot create %1 (system error %2)</translation>
    </message>
    <message>
        <source>plik %1 pochodzi z nowszej wersji programu</source>
        <translation>%1 comes from a newer version of the program</translation>
    </message>
    <message>
        <source>Plik rejestru graczy był uszkodzony; przeniesiono go do %1 i zaczęto nowy.</source>
        <translation>The player register file was damaged; it was moved to %1 and a new one was started.</translation>
    </message>
    <message>
        <source>Rejestr graczy niedostępny: %1</source>
        <translation>Player register unavailable: %1</translation>
    </message>
    <message>
        <source>logowanie</source>
        <translation>login</translation>
    </message>
    <message>
        <source>komenda</source>
        <translation>command</translation>
    </message>
    <message>
        <source>powtarzane</source>
        <translation>repeated</translation>
    </message>
    <message>
        <source>powitanie</source>
        <translation>greeting</translation>
    </message>
    <message>
        <source>adresy graczy</source>
        <translation>player addresses</translation>
    </message>
    <message>
        <source>wyrzucenie</source>
        <translation>kick</translation>
    </message>
    <message>
        <source>ban</source>
        <translation>ban</translation>
    </message>
    <message>
        <source>odbanowanie</source>
        <translation>unban</translation>
    </message>
    <message>
        <source>lista banów</source>
        <translation>ban list</translation>
    </message>
</context>
<context>
    <name>PollJournal</name>
    <message>
        <source>Dziennik odpowiedzi serwerów nie jest zapisywany (%1: %2); następna próba za minutę</source>
        <translation>The poll journal is not being written (%1: %2); next attempt in a minute</translation>
    </message>
    <message>
        <source>brak pamięci</source>
        <translation>out of memory</translation>
    </message>
    <message>
        <source>Dziennik odpowiedzi serwerów jest znowu zapisywany</source>
        <translation>The poll journal is being written again</translation>
    </message>
    <message>
        <source>Dziennik odpowiedzi serwera %1 ma już %2 MiB z dnia %3: dalszych odpowiedzi z tego dnia nie zapisuje</source>
        <translation>The poll journal of server %1 holds %2 MiB for %3 already: further replies of that day are not kept</translation>
    </message>
</context>
<context>
    <name>RegisterWindow</name>
    <message>
        <source>Lista banów serwera: zaloguj się najpierw.</source>
        <translation>The server&apos;s ban list: log in first.</translation>
    </message>
    <message>
        <source>Serwer nie odpowiedział na sv listban.</source>
        <translation>The server did not answer sv listban.</translation>
    </message>
    <message>
        <source>na stałe</source>
        <translation>for good</translation>
    </message>
    <message>
        <source>niepotwierdzony</source>
        <translation>unconfirmed</translation>
    </message>
    <message>
        <source>aktywny</source>
        <translation>active</translation>
    </message>
    <message>
        <source>wymaga uwagi</source>
        <translation>needs attention</translation>
    </message>
    <message>
        <source>zdjęty</source>
        <translation>lifted</translation>
    </message>
    <message>
        <source>Rejestr graczy</source>
        <translation>Player register</translation>
    </message>
    <message>
        <source>Gracze</source>
        <translation>Players</translation>
    </message>
    <message>
        <source>Bany</source>
        <translation>Bans</translation>
    </message>
    <message>
        <source>Ruch</source>
        <translation>Traffic</translation>
    </message>
    <message>
        <source>Dziennik</source>
        <translation>Journal</translation>
    </message>
    <message>
        <source>Szukaj (część nicka lub początek adresu):</source>
        <translation>Search (part of a nick or the start of an address):</translation>
    </message>
    <message>
        <source>Nick</source>
        <translation>Nick</translation>
    </message>
    <message>
        <source>Ostatni adres</source>
        <translation>Last address</translation>
    </message>
    <message>
        <source>Pierwszy raz</source>
        <translation>First seen</translation>
    </message>
    <message>
        <source>Ostatnio</source>
        <translation>Last seen</translation>
    </message>
    <message>
        <source>Sesje</source>
        <translation>Sessions</translation>
    </message>
    <message>
        <source>Czas gry</source>
        <translation>Time played</translation>
    </message>
    <message>
        <source>Zabicia</source>
        <translation>Kills</translation>
    </message>
    <message>
        <source>Śmierci</source>
        <translation>Deaths</translation>
    </message>
    <message>
        <source>Inne nicki z tych samych adresów</source>
        <translation>Other nicks from the same addresses</translation>
    </message>
    <message>
        <source>Wspólny adres</source>
        <translation>Shared address</translation>
    </message>
    <message>
        <source>Serwer</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>Od</source>
        <translation>From</translation>
    </message>
    <message>
        <source>Do</source>
        <translation>To</translation>
    </message>
    <message>
        <source>Nr</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>Drużyna</source>
        <translation>Team</translation>
    </message>
    <message>
        <source>Ping</source>
        <translation>Ping</translation>
    </message>
    <message>
        <source>Kiedy</source>
        <translation>When</translation>
    </message>
    <message>
        <source>Adres</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Powód</source>
        <translation>Reason</translation>
    </message>
    <message>
        <source>Do kiedy</source>
        <translation>Until</translation>
    </message>
    <message>
        <source>Stan</source>
        <translation>State</translation>
    </message>
    <message>
        <source>Notatka</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>Zapisz notatkę</source>
        <translation>Save note</translation>
    </message>
    <message>
        <source>Zapomnij gracza</source>
        <translation>Forget player</translation>
    </message>
    <message>
        <source>Kto</source>
        <translation>Who</translation>
    </message>
    <message>
        <source>Odśwież</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Odbanuj</source>
        <translation>Unban</translation>
    </message>
    <message>
        <source>24 godziny</source>
        <translation>24 hours</translation>
    </message>
    <message>
        <source>7 dni</source>
        <translation>7 days</translation>
    </message>
    <message>
        <source>30 dni</source>
        <translation>30 days</translation>
    </message>
    <message>
        <source>Średnia liczba graczy według dnia tygodnia i godziny</source>
        <translation>Average players by day of the week and hour</translation>
    </message>
    <message>
        <source>pn</source>
        <translation>Mon</translation>
    </message>
    <message>
        <source>wt</source>
        <translation>Tue</translation>
    </message>
    <message>
        <source>śr</source>
        <translation>Wed</translation>
    </message>
    <message>
        <source>czw</source>
        <translation>Thu</translation>
    </message>
    <message>
        <source>pt</source>
        <translation>Fri</translation>
    </message>
    <message>
        <source>sob</source>
        <translation>Sat</translation>
    </message>
    <message>
        <source>nd</source>
        <translation>Sun</translation>
    </message>
    <message>
        <source>Szukaj w komendach i odpowiedziach</source>
        <translation>Search the commands and replies</translation>
    </message>
    <message>
        <source>Eksportuj CSV…</source>
        <translation>Export CSV…</translation>
    </message>
    <message>
        <source>Rodzaj</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>Komenda</source>
        <translation>Command</translation>
    </message>
    <message>
        <source>Odpowiedź</source>
        <translation>Reply</translation>
    </message>
    <message>
        <source>Prowadź rejestr graczy</source>
        <translation>Keep the player register</translation>
    </message>
    <message>
        <source>Sesje, adresy i dziennik przez (dni):</source>
        <translation>Keep sessions, addresses and journal (days):</translation>
    </message>
    <message>
        <source>Plik: %1</source>
        <translation>File: %1</translation>
    </message>
    <message>
        <source>trwa</source>
        <translation>going on</translation>
    </message>
    <message>
        <source>Wszystkie serwery</source>
        <translation>All servers</translation>
    </message>
    <message>
        <source>Eksportuj dziennik</source>
        <translation>Export the journal</translation>
    </message>
    <message>
        <source>Nie można zapisać pliku: %1</source>
        <translation>Cannot write the file: %1</translation>
    </message>
    <message>
        <source>Ta wersja programu nie rysuje wykresów.</source>
        <translation>This build of the program draws no charts.</translation>
    </message>
    <message>
        <source>wygasł</source>
        <translation>expired</translation>
    </message>
    <message>
        <source>zdjęty ręcznie</source>
        <translation>lifted by hand</translation>
    </message>
    <message>
        <source>Zmiany niezapisane</source>
        <translation>Unsaved changes</translation>
    </message>
    <message>
        <source>Notatka gracza %1 zapisana o %2.</source>
        <translation>Note on %1 saved at %2.</translation>
    </message>
    <message>
        <source>Usunąć z rejestru gracza %1 z jego sesjami, adresami i notatką? W dzienniku jego nick i adresy zostaną zastąpione przez ***. Bany nałożone na niego zostają.</source>
        <translation>Delete player %1 from the register, with his sessions, addresses and note? In the journal his nick and addresses will be replaced with ***. The bans on him stay.</translation>
    </message>
    <message>
        <source>Wszystkie rodzaje</source>
        <translation>All kinds</translation>
    </message>
    <message>
        <source>Bez powitań</source>
        <translation>All but greetings</translation>
    </message>
    <message>
        <source>dziennik.csv</source>
        <translation>journal.csv</translation>
    </message>
    <message>
        <source>Notatka gracza %1 nie została zapisana: rejestr graczy jest wyłączony lub niedostępny.</source>
        <translation>The note on %1 was not saved: the player register is off or unavailable.</translation>
    </message>
    <message>
        <source>Zdjąć ban adresu %1 (numer %2 na liście banów)?</source>
        <translation>Lift the ban of address %1 (number %2 in the ban list)?</translation>
    </message>
    <message>
        <source>Zdjąć ban gracza %1, adres %2 (numer %3 na liście banów)?</source>
        <translation>Lift the ban of player %1, address %2 (number %3 in the ban list)?</translation>
    </message>
    <message>
        <source>zdjęty przez cudzy sv unban; zostanie zbanowany ponownie, gdy wróci</source>
        <translation>lifted by an unban meant for another; banned again when he is back</translation>
    </message>
    <message>
        <source>zbanowany ponownie</source>
        <translation>banned again</translation>
    </message>
    <message>
        <source>czas minął tylko wg zegara przestawionego do przodu; zdejmij ręcznie</source>
        <translation>up only by a clock set forward; lift by hand</translation>
    </message>
    <message>
        <source>zdjęty, gdy skończył się ban innego serwera</source>
        <translation>lifted when the other server&apos;s ban ended</translation>
    </message>
    <message>
        <source>reguła %1</source>
        <translation>rule %1</translation>
    </message>
    <message>
        <source>Bez automatyki</source>
        <translation>No automation</translation>
    </message>
    <message>
        <source>Reguły zorbalin-watch nigdy nie działają wobec tego nicka: nie ostrzegają go, nie wyrzucają ani nie banują.</source>
        <translation>zorbalin-watch&apos;s rules never act on this nick: they do not warn, kick or ban him.</translation>
    </message>
    <message>
        <source>Nie zapisano zmiany: rejestr graczy jest wyłączony lub niedostępny.</source>
        <translation>The change was not saved: the player register is turned off or unavailable.</translation>
    </message>
    <message>
        <source>Reguły zorbalin-watch nie działają wobec nikogo z tego adresu.</source>
        <translation>zorbalin-watch&apos;s rules never act on anyone from this address.</translation>
    </message>
    <message>
        <source>Adres bez automatyki</source>
        <translation>Address without automation</translation>
    </message>
    <message>
        <source>Adres %1 bez automatyki</source>
        <translation>Address %1 without automation</translation>
    </message>
    <message>
        <source>Co uruchomiło regułę: %1</source>
        <translation>What made the rule act: %1</translation>
    </message>
</context>
<context>
    <name>Rules</name>
    <message>
        <source>Reguły na tym serwerze wstrzymane na %1.</source>
        <translation>The rules on this server are paused for %1.</translation>
    </message>
    <message>
        <source>%1 wyrzuceń lub banów w ciągu %2</source>
        <translation>%1 kicks or bans within %2</translation>
    </message>
    <message>
        <source>Reguła %1 zatrzymana: jej polecenie uruchomiono już %2 razy w ciągu godziny.</source>
        <translation>Rule %1 stopped: its command has run %2 times within an hour already.</translation>
    </message>
    <message>
        <source>%1: za wysoki ping (%2 ms), wyrzucenie za %3</source>
        <translation>%1: ping too high (%2 ms), kick in %3</translation>
    </message>
    <message>
        <source>słowo „%1” w nicku</source>
        <translation>the word “%1” in the nick</translation>
    </message>
    <message>
        <source>%1: zmień nick, inaczej wyrzucenie za %2</source>
        <translation>%1: change your nick or be kicked in %2</translation>
    </message>
    <message>
        <source>adres %1 zbanowany (ban #%2, nick %3)</source>
        <translation>address %1 banned (ban #%2, nick %3)</translation>
    </message>
    <message>
        <source>alias zbanowanego %1 (ban #%2, adres %3)</source>
        <translation>alias of the banned %1 (ban #%2, address %3)</translation>
    </message>
    <message>
        <source>; z adresu grało %1 nicków, więc tylko powiadomienie</source>
        <translation>; %1 nicks have played from the address, so only a notice</translation>
    </message>
    <message>
        <source>%1 (#%2) może omijać ban #%3 (%4).</source>
        <translation>%1 (#%2) may be evading ban #%3 (%4).</translation>
    </message>
    <message>
        <source>serwer odpowiada %1 po restarcie</source>
        <translation>the server answers %1 after the restart</translation>
    </message>
    <message>
        <source>Restart serwera za %1</source>
        <translation>Server restart in %1</translation>
    </message>
    <message>
        <source>restart o %1</source>
        <translation>restart at %1</translation>
    </message>
    <message>
        <source>graczy: %1 (najwyżej %2)</source>
        <translation>players: %1 (at most %2)</translation>
    </message>
    <message>
        <source>koniec rundy, graczy: %1</source>
        <translation>end of the round, players: %1</translation>
    </message>
    <message>
        <source>odłożony o %1, dłużej nie czeka; graczy: %2</source>
        <translation>postponed by %1, waits no longer; players: %2</translation>
    </message>
    <message>
        <source>Serwer %1 nie odpowiada %2 po restarcie.</source>
        <translation>Server %1 is not answering %2 after the restart.</translation>
    </message>
    <message>
        <source>średnio %1 ms z %2</source>
        <translation>average %1 ms over %2</translation>
    </message>
    <message>
        <source>ping wzrósł o %1 ms w %2</source>
        <translation>ping rose by %1 ms in %2</translation>
    </message>
    <message>
        <source>nick pasuje do „%1”</source>
        <translation>the nick matches “%1”</translation>
    </message>
    <message>
        <source>graczy: %1</source>
        <translation>players: %1</translation>
    </message>
    <message>
        <source>do końca mapy %1</source>
        <translation>%1 left on the map</translation>
    </message>
    <message>
        <source>mapa %1</source>
        <translation>map %1</translation>
    </message>
    <message>
        <source>godzina %1</source>
        <translation>time %1</translation>
    </message>
    <message>
        <source>Reguły na tym serwerze działają znowu.</source>
        <translation>The rules on this server work again.</translation>
    </message>
    <message>
        <source>średnio %1 ms z %2, teraz %3 ms; ostatnie odczyty: %4</source>
        <translation>average %1 ms over %2, now %3 ms; last readings: %4</translation>
    </message>
</context>
<context>
    <name>ServerDuties</name>
    <message>
        <source>Przerwano obowiązki administratora: %1</source>
        <translation>The administrator&apos;s duties were cut short: %1</translation>
    </message>
    <message>
        <source>po dwóch sv kick %1 gracz %2 nadal jest na serwerze pod tym numerem.</source>
        <translation>after two sv kick %1, player %2 is still on the server under that number.</translation>
    </message>
    <message>
        <source>sv kick %1 nie wyszedł: trzy razy serwer nie potwierdził, że gracz %2 ma ten numer.</source>
        <translation>sv kick %1 did not go out: three times the server did not confirm that player %2 holds that number.</translation>
    </message>
    <message>
        <source>sv ban %1 nie wyszedł: trzy razy nie udało się ustalić adresu gracza %2.</source>
        <translation>sv ban %1 did not go out: three times the address of player %2 could not be found.</translation>
    </message>
    <message>
        <source>sv ban %1 wyszedł, ale konsola przestała odpowiadać: nie wiadomo, czy ban jest na liście.</source>
        <translation>sv ban %1 went out, but the console stopped answering: whether the ban is on the list is not known.</translation>
    </message>
    <message>
        <source>sv ban %1 nie wyszedł: serwer nie potwierdził, że gracz %2 ma ten numer.</source>
        <translation>sv ban %1 did not go out: the server did not confirm that player %2 has that number.</translation>
    </message>
    <message>
        <source>lista banów %1 razy nie dała się odczytać bez zmian między odczytami; nic nie wysłano.</source>
        <translation>%1 times the ban list could not be read without a change between the reads; nothing was sent.</translation>
    </message>
</context>
<context>
    <name>ServerList</name>
    <message>
        <source>Nie wypełniłeś wszystkich pól!</source>
        <translation>Fill in all three fields!</translation>
    </message>
    <message>
        <source>Lista serwerów jest pełna (31 serwerów). Usuń jakiś serwer z listy, aby dodać nowy.</source>
        <translation>The server list is full (31 servers). Remove a server from the list to add a new one.</translation>
    </message>
    <message>
        <source>Podany serwer został dopisany do listy. Zrestartuj program aby wprowadzić zmiany.</source>
        <translation>The server has been added to the list. Restart the program to see the change.</translation>
    </message>
    <message>
        <source>Czy na pewno chcesz usunąć serwer %1 ?</source>
        <translation>Remove the server %1 from the list?</translation>
    </message>
    <message>
        <source>Ostrzeżenie</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Plik config.cfg został zmieniony od uruchomienia programu. Uruchom program ponownie i spróbuj jeszcze raz.</source>
        <translation>config.cfg has changed since the program started. Restart the program and try again.</translation>
    </message>
    <message>
        <source>Serwer został usunięty z listy. Zrestartuj program aby wprowadzić zmiany.</source>
        <translation>The server has been removed from the list. Restart the program to see the change.</translation>
    </message>
</context>
<context>
    <name>ServerTarget</name>
    <message>
        <source>Błąd połączenia! sprawdź poprawność adresu ip oraz portu i spróbuj ponownie.</source>
        <translation>Connection error! Check the IP address and port, then try again.</translation>
    </message>
</context>
<context>
    <name>StartUp</name>
    <message>
        <source>Plik z serwerami pusty, utworzyłem nowy. Uruchom program ponownie.</source>
        <translation>The server list file was empty, so a new one has been made. Start the program again.</translation>
    </message>
    <message>
        <source>Błąd w pliku config.cfg, usuń go z dysku (program wtedy stworzy nowy) lub zmodyfikuj go aby nie zawierał błędów</source>
        <translation>config.cfg has an error. Delete it (the program then makes a new one) or correct it</translation>
    </message>
    <message>
        <source>Plik z serwerami pusty, ale nie udało się zmienić jego nazwy na config.cfg.bak%1Zmień nazwę pliku config.cfg lub usuń go i uruchom program ponownie.</source>
        <translation>The server list file is empty, but it could not be renamed to config.cfg.bak%1Rename or delete config.cfg, then start the program again.</translation>
    </message>
    <message>
        <source>Plik z serwerami pusty, ale nie udało się go usunąć%1Usuń plik config.cfg i uruchom program ponownie.</source>
        <translation>The server list file is empty, but it could not be deleted%1Delete config.cfg, then start the program again.</translation>
    </message>
</context>
<context>
    <name>StatusInfo</name>
    <message>
        <source>TAK</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>NIE</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Info o serwerze:</source>
        <translation>Server info:</translation>
    </message>
    <message>
        <source>Nazwa: </source>
        <translation>Name: </translation>
    </message>
    <message>
        <source>Port: </source>
        <translation>Port: </translation>
    </message>
    <message>
        <source>Nazwa mapy: </source>
        <translation>Map: </translation>
    </message>
    <message>
        <source>Typ gry: </source>
        <translation>Game type: </translation>
    </message>
    <message>
        <source>Liczba graczy: </source>
        <translation>Players: </translation>
    </message>
    <message>
        <source>Czas na mapie: </source>
        <translation>Time left: </translation>
    </message>
    <message>
        <source>Auto równoważenie drużyn: </source>
        <translation>Auto team balance: </translation>
    </message>
    <message>
        <source>Serwer dedykowany: </source>
        <translation>Dedicated server: </translation>
    </message>
    <message>
        <source>Chroniony hasłem: </source>
        <translation>Password protected: </translation>
    </message>
    <message>
        <source>IGI - liczba wygranych rund: </source>
        <translation>IGI - rounds won: </translation>
    </message>
    <message>
        <source>Consp - liczba wygranych rund: </source>
        <translation>Consp - rounds won: </translation>
    </message>
</context>
<context>
    <name>StatusPoll</name>
    <message>
        <source>Wystąpił błąd połączenia! Ponawiam(%1)</source>
        <translation>Connection error! Retrying (%1)</translation>
    </message>
    <message>
        <source>Prawdopodobnie nastąpił crash serwera</source>
        <translation>The server has probably crashed</translation>
    </message>
    <message>
        <source>Wybierz serwer!</source>
        <translation>Choose a server!</translation>
    </message>
</context>
<context>
    <name>Tray</name>
    <message>
        <source>Pokaż okno</source>
        <translation>Show window</translation>
    </message>
    <message>
        <source>Powiadamiaj, gdy serwer przestanie odpowiadać</source>
        <translation>Notify when the server stops responding</translation>
    </message>
    <message>
        <source>Powiadamiaj, gdy serwer znów odpowie</source>
        <translation>Notify when the server responds again</translation>
    </message>
    <message>
        <source>Powiadamiaj o nowych graczach</source>
        <translation>Notify when players join</translation>
    </message>
    <message>
        <source>Zakończ</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Serwer nie odpowiada</source>
        <translation>Server not responding</translation>
    </message>
    <message>
        <source>Serwer %1 przestał odpowiadać.</source>
        <translation>Server %1 has stopped responding.</translation>
    </message>
    <message>
        <source>Serwer znów odpowiada</source>
        <translation>Server is responding again</translation>
    </message>
    <message>
        <source>Serwer %1 znów odpowiada.</source>
        <translation>Server %1 is responding again.</translation>
    </message>
    <message>
        <source>Nowy gracz</source>
        <translation>New player</translation>
    </message>
    <message>
        <source>Do serwera %1 dołączył %2.</source>
        <translation>%2 joined %1.</translation>
    </message>
    <message>
        <source>Nowi gracze</source>
        <translation>New players</translation>
    </message>
    <message>
        <source>Do serwera %1 dołączyli: %2.</source>
        <translation>Joined %1: %2.</translation>
    </message>
    <message>
        <source>%1 s temu</source>
        <translation>%1 s ago</translation>
    </message>
    <message>
        <source>%1 min temu</source>
        <translation>%1 min ago</translation>
    </message>
    <message>
        <source>%1 h %2 min temu</source>
        <translation>%1 h %2 min ago</translation>
    </message>
    <message>
        <source>Czekam na pierwszą odpowiedź</source>
        <translation>Waiting for the first response</translation>
    </message>
    <message>
        <source>Serwer odpowiada</source>
        <translation>Server responding</translation>
    </message>
    <message>
        <source>Błędy połączenia: %1</source>
        <translation>Connection errors: %1</translation>
    </message>
    <message>
        <source>Serwer przestał odpowiadać</source>
        <translation>Server down</translation>
    </message>
    <message>
        <source>Odpytywanie wstrzymane</source>
        <translation>Polling paused</translation>
    </message>
    <message>
        <source>Mapa: %1</source>
        <translation>Map: %1</translation>
    </message>
    <message>
        <source>Gracze: %1/%2</source>
        <translation>Players: %1/%2</translation>
    </message>
    <message>
        <source>Ostatnia odpowiedź: %1</source>
        <translation>Last response %1</translation>
    </message>
    <message>
        <source>%1 i jeszcze %2</source>
        <translation>%1 and %2 more</translation>
    </message>
    <message>
        <source>Rejestr graczy…</source>
        <translation>Player register…</translation>
    </message>
</context>
<context>
    <name>Watch</name>
    <message>
        <source>… i jeszcze %1</source>
        <translation>… and %1 more</translation>
    </message>
    <message>
        <source>Mapa</source>
        <translation>Map</translation>
    </message>
    <message>
        <source>Gracze</source>
        <translation>Players</translation>
    </message>
    <message>
        <source>Pozostały czas</source>
        <translation>Time left</translation>
    </message>
    <message>
        <source>Ostatnia odpowiedź</source>
        <translation>Last answer</translation>
    </message>
    <message>
        <source>Gracz z listy obserwowanych</source>
        <translation>Watched player</translation>
    </message>
    <message>
        <source>Gracze z listy obserwowanych</source>
        <translation>Watched players</translation>
    </message>
    <message>
        <source>Serwer pełny</source>
        <translation>Server full</translation>
    </message>
    <message>
        <source>Serwer %1 jest pełny: %2/%3.</source>
        <translation>Server %1 is full: %2/%3.</translation>
    </message>
    <message>
        <source>Serwer pusty</source>
        <translation>Server empty</translation>
    </message>
    <message>
        <source>Na serwerze %1 nikt nie gra od %2 min.</source>
        <translation>Nobody has played on server %1 for %2 min.</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <source>%1 h %2 min</source>
        <translation>%1 h %2 min</translation>
    </message>
    <message>
        <source>Serwer %1 znów odpowiada, po %2 bez odpowiedzi.</source>
        <translation>Server %1 is responding again, after %2 without an answer.</translation>
    </message>
    <message>
        <source>Wiadomość próbna</source>
        <translation>Test message</translation>
    </message>
    <message>
        <source>zorbalin-watch będzie tu mówić, co robią twoje serwery.</source>
        <translation>zorbalin-watch will tell here what your servers do.</translation>
    </message>
    <message>
        <source>Ban zdjęty</source>
        <translation>Ban lifted</translation>
    </message>
    <message>
        <source>Na serwerze %1 zdjęto ban gracza %2 (%3): minął jego czas.</source>
        <translation>On server %1 the ban of %2 (%3) was lifted: its time was up.</translation>
    </message>
    <message>
        <source>Ban przeniesiony</source>
        <translation>Ban carried over</translation>
    </message>
    <message>
        <source>Gracz %2 (%3) dostał bana na serwerze %1, bo ma bana na serwerze %4.</source>
        <translation>%2 (%3) was banned on server %1, being banned on server %4.</translation>
    </message>
    <message>
        <source>Potrzebny administrator</source>
        <translation>Administrator needed</translation>
    </message>
    <message>
        <source>Serwer %1: %2</source>
        <translation>Server %1: %2</translation>
    </message>
    <message>
        <source>Hasło odrzucone</source>
        <translation>Password refused</translation>
    </message>
    <message>
        <source>Serwer %1 nie przyjął hasła z pliku haseł: zorbalin-watch nie jest tam zalogowany i próbuje co minutę.</source>
        <translation>Server %1 refused the password of the passwords file: zorbalin-watch is not logged in there and tries once a minute.</translation>
    </message>
    <message>
        <source>Konsola wylogowuje</source>
        <translation>Console logs out</translation>
    </message>
    <message>
        <source>Konsola serwera %1 wylogowała zorbalin-watch %2 razy w ciągu godziny; część poleceń mogła przepaść.</source>
        <translation>The console of server %1 logged zorbalin-watch out %2 times within an hour; some commands may have been lost.</translation>
    </message>
    <message>
        <source>Na serwerze %1 zdjęto ban gracza %2 (%3) razem z banem z serwera %4, który przenosił.</source>
        <translation>On server %1 the ban of %2 (%3) was lifted with the ban of server %4 it carried out.</translation>
    </message>
    <message>
        <source>Reguła %1</source>
        <translation>Rule %1</translation>
    </message>
    <message>
        <source>Konsola zawiodła: %1</source>
        <translation>The console failed: %1</translation>
    </message>
    <message>
        <source>Nie ogłoszono: tego tekstu nie da się ogłosić.</source>
        <translation>Not announced: this text cannot be announced.</translation>
    </message>
    <message>
        <source>Nie wysłano: konsola serwera nie jest zalogowana.</source>
        <translation>Not sent: the server&apos;s console is not logged in.</translation>
    </message>
    <message>
        <source>Nie wyrzucono: czeka za dużo wyrzuceń.</source>
        <translation>Not kicked: too many kicks are waiting.</translation>
    </message>
    <message>
        <source>Nie zbanowano: czeka za dużo banów.</source>
        <translation>Not banned: too many bans are waiting.</translation>
    </message>
    <message>
        <source>Hook nie zadziałał: %1</source>
        <translation>The hook failed: %1</translation>
    </message>
    <message>
        <source>Lista map odczytana po restarcie jest inna: %1</source>
        <translation>The map rotation read back after the restart differs: %1</translation>
    </message>
    <message>
        <source>Nie udało się odczytać listy map po restarcie.</source>
        <translation>The map rotation could not be read back after the restart.</translation>
    </message>
</context>
<context>
    <name>Welcome</name>
    <message>
        <source>Witaj %1 ;)</source>
        <translation>Welcome, %1 ;)</translation>
    </message>
</context>
</TS>
