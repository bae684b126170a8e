-- L_PARAM_AS6: Names of 6509 and 7429 (frozen), parameter 6578, method 1054.
-- Run statement by statement in autocommit: a failing statement is reported
-- and the next one runs. Every reference row is deleted before it is
-- inserted, so the script can run again over what an earlier run left.

UPDATE L_PARAM_AS SET NOM = 'Acide perfluoro-decanoïque',LIB_COURT = 'PFDA',LIB_LONG = 'Perfluoro-N-decanoic acid' WHERE (CODE = '6509');
UPDATE L_PARAM_AS SET NOM = 'Somme des 12 PCB, des 7 PCDD et des 10 PCDF _ TEQ 2005',LIB_COURT = 'SomPCBDDF',LIB_LONG = '12 PCB+7 PCDD+10 PCDF',STATUT = 'Gelé' WHERE (CODE = '7429');
DELETE FROM L_PARAM_AS WHERE (CODE IN ('6578'));
DELETE FROM L_J_PARAM_UNITE WHERE (CODE IN ('6578'));
DELETE FROM L_J_PARAM_METH WHERE (CODE_PARAM IN ('6578'));
INSERT INTO L_PARAM_AS (CODE,NOM,STATUT,LIB_COURT,LIB_LONG,NATURE,FREQUENT,TYPE_ECRAN_SAISIE,LISTE_OBLIG,LISTE_EU,TYPE_ALGO,TYPE_PARAM,FREQUENTB,INSITUANALYSE,FREQUENTR,SUBENTREE,SUBSORTIE,C_FAMILLE_NQE,C_FAMILLE_GEREP,S971,S972,S973,S974,ANA_SANS_FRACT,ANA_AVEC_FRACT) VALUES ('6578','Perte au feu à 550°C','Validé','Perte feu','Perte au feu à 550°C','Chimique','Z','G','O','N','L','C','Z','2','Z','N','N','N','N','N','N','N','N','N','N');
INSERT INTO L_J_PARAM_UNITE (CODE,CODE_UNITE_S,CODE_UNITE_T,COEF,CODE_UNITE_SB,CODE_UNITE_TB,COEF_B,CODE_UNITE_SM,CODE_UNITE_TM,COEF_M) VALUES ('6578','X','X',1,'246','246',1,'X','X',1);
DELETE FROM L_METHODES_ANAL WHERE (CdMethode = '1054');
INSERT INTO L_METHODES_ANAL (AuteurMethode,CdMethode,DateCreationMethode,DateMajMethode,LbLongMethode,NomIntMethode,NomMethode,StMethode) VALUES (NULL,'1054',TO_DATE('03/11/2017','DD/MM/YYYY'),TO_DATE('21/12/2017','DD/MM/YYYY'),'Extraction solvant / ITEX','Method 1054','Extraction au solvant avec concentration sur piège','Validé');
