* UTIL.PRG - shared helpers

FUNCTION OpenDbf(cName)
   LOCAL lOk := .F.
   IF FILE(cName + ".DBF")
      USE (cName) NEW SHARED
      lOk := !NETERR()
   ENDIF
RETURN lOk

func Pad( cText, nWidth )
RETURN PADR(cText, nWidth)

procedure init
   * a second Init, in lower case: listed after the one in MAIN.PRG
RETURN
