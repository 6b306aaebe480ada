* MAIN.PRG - order entry front end
* Starts the application and runs the main menu.

PROCEDURE Init
   SET DATE BRITISH
   SET DELETED ON
   PUBLIC gcUser := ""
RETURN

	FUNCTION Main(cArg)
   LOCAL nChoice := 1
   Init()
   DO WHILE nChoice != 0
      nChoice := MainMenu()
      DO CASE
      CASE nChoice == 1
         OrderEntry()
      CASE nChoice == 2
         PrintOrders()
      ENDCASE
   ENDDO
RETURN NIL

STATIC FUNCTION MainMenu()
   LOCAL nPick := 0
   @ 10, 20 PROMPT "Enter orders"
   @ 11, 20 PROMPT "Print orders"
   MENU TO nPick
RETURN nPick

FUNCTION OrderEntry
   LOCAL cCustomer := SPACE(30)
   IF OpenDbf("ORDERS")
      APPEND BLANK
      REPLACE CUSTOMER WITH cCustomer
   ENDIF
RETURN NIL

PROC PrintOrders
   REPORT FORM ORDERS TO PRINTER
RETURN
