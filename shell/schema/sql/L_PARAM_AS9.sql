-- L_PARAM_AS9: Parameter 7572 with its unit.
-- Run statement by statement in autocommit: a failing statement is reported
-- and the next one runs. Every reference row is deleted before it is
-- inserted, so the script can run again over what an earlier run left.

DELETE FROM L_PARAM_AS WHERE (CODE IN ('7572'));
DELETE FROM L_J_PARAM_UNITE WHERE (CODE IN ('7572'));
DELETE FROM L_J_PARAM_METH WHERE (CODE_PARAM IN ('7572'));
INSERT INTO L_PARAM_AS (CODE,NOM,STATUT,LIB_COURT,LIB_LONG,NATURE,FREQUENT,TYPE_ECRAN_SAISIE,LISTE_OBLIG,LISTE_EU,TYPE_ALGO,TYPE_PARAM,FREQUENTB,INSITUANALYSE,FREQUENTR,SUBENTREE,SUBSORTIE,C_FAMILLE_NQE,C_FAMILLE_GEREP,S971,S972,S973,S974,ANA_SANS_FRACT,ANA_AVEC_FRACT) VALUES ('7572','Oxyde de sodium','Validé','Na2O','Oxyde de sodium','Chimique','Z','G','O','N','L','Q','Z','2','Z','N','N','N','N','N','N','N','N','N','N');
INSERT INTO L_J_PARAM_UNITE (CODE,CODE_UNITE_S,CODE_UNITE_T,COEF,CODE_UNITE_SB,CODE_UNITE_TB,COEF_B,CODE_UNITE_SM,CODE_UNITE_TM,COEF_M) VALUES ('7572','361','361',1,'399','399',1,'361','361',1);
