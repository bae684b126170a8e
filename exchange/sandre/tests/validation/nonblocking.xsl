<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <!-- One error of a rule that does not block and one notice. -->
  <xsl:output method="text" encoding="UTF-8"/>
  <xsl:template match="/">E1.01/texte non bloquant#A note#</xsl:template>
</xsl:stylesheet>
