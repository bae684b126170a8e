<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:msxsl="urn:schemas-microsoft-com:xslt" xmlns:u="urn:quendal:test:script">
  <!-- A script of the Microsoft processor, which is never run. -->
  <msxsl:script language="JScript" implements-prefix="u">function code() { return "E4.11/script#"; }</msxsl:script>
  <xsl:output method="text" encoding="UTF-8"/>
  <xsl:template match="/"><xsl:value-of select="u:code()"/></xsl:template>
</xsl:stylesheet>
